// The tray's search commands: Web searches for the current track, disc or
// artist, lyrics searches, and the two free-text search dialogs. Addresses
// open in the user's Web browser through the kit's link opener.
#pragma once

#include <memory>
#include <string>

#include "tunebay/dialogs/options_context.h"
#include "tunelib/kit/skin/bkgnd_dialog.h"

namespace Ui {
class WebSearchDialog;
class LyricsSearchDialog;
}  // namespace Ui

namespace tunebay::dialogs {

inline constexpr int kMsgBrowserFailed = 57353;

// Runs one of the commands 109..117; commands whose state is not met do
// nothing.
void RunSearchCommand(const OptionsContext& context, int command);

// Opens the address; tells the user when no browser could be started.
bool OpenSearchAddress(const std::string& address);

// The current track's title while playing or paused, else empty.
std::string CurrentTrackTitle(const CPlayerWnd& engine);

class CWebSearchDialog : public CBkgndDialog {
  Q_OBJECT

 public:
  explicit CWebSearchDialog(QWidget* parent = nullptr);
  ~CWebSearchDialog() override;
  std::string text() const;
  Ui::WebSearchDialog* ui() const { return ui_.get(); }

 private:
  std::unique_ptr<Ui::WebSearchDialog> ui_;
};

class CLyricsSearchDialog : public CBkgndDialog {
  Q_OBJECT

 public:
  CLyricsSearchDialog(const std::string& artist, const std::string& album, const std::string& song,
                      QWidget* parent = nullptr);
  ~CLyricsSearchDialog() override;
  std::string artist() const;
  std::string album() const;
  std::string song() const;
  Ui::LyricsSearchDialog* ui() const { return ui_.get(); }

 private:
  std::unique_ptr<Ui::LyricsSearchDialog> ui_;
};

}  // namespace tunebay::dialogs
