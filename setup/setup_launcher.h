// The launcher's run: read "setup.ini" beside the program, ask, start the
// installation script. The message boxes are behind SetupPrompts so that
// tests answer them.
#pragma once

#include <QString>

namespace setup {

class SetupPrompts {
 public:
  virtual ~SetupPrompts() = default;
  virtual bool AskYesNo(const QString& caption, const QString& question) = 0;
  virtual void ShowError(const QString& caption, const QString& text) = 0;
};

inline constexpr char kCannotOpenIni[] = "Unable to open: setup.ini\nSetup will exit";
inline constexpr char kCannotRunScript[] = "Unable to run setup script.\nSetup will exit";

// Returns the exit code: 0 after a started installation or a No, 1 after
// an error message.
int RunSetup(const QString& program_path, SetupPrompts* prompts);

}  // namespace setup
