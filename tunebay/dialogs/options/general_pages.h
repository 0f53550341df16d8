// The general pages of the Disc Options sheet that edit plain settings: the
// System page (drive, device release, the desktop's CD handler and start
// entry, the default CD player), Mail && Web (mail server and address, the
// Web search engine) and Miscellaneous (catalogue path, wizard, upgrade
// check).
#pragma once

#include <memory>
#include <string>

#include "tunebay/dialogs/options_page.h"

class QRadioButton;

namespace Ui {
class SystemPage;
class MailWebPage;
class MiscPage;
}  // namespace Ui

namespace tunebay::dialogs {

class CSystemPage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CSystemPage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CSystemPage() override;
  void Load() override;
  // Refuses the custom player without a command line.
  bool Validate() override;
  void Apply() override;
  int playerKind() const;
  Ui::SystemPage* ui() const { return ui_.get(); }

 private:
  void UpdateEnables();
  void Browse();
  // The player choice or its command line was edited.
  bool playerChanged() const;

  std::unique_ptr<Ui::SystemPage> ui_;
};

class CMailWebPage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CMailWebPage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CMailWebPage() override;
  void Load() override;
  // Asks before storing an empty server or an address without "@".
  bool Validate() override;
  void Apply() override;
  // The id of the chosen Web search engine and lyrics service.
  std::string searchEngine() const;
  std::string lyricsService() const;
  // The built-in engine's radio button, by its id.
  QRadioButton* engineButton(const std::string& id) const;
  Ui::MailWebPage* ui() const { return ui_.get(); }

 private:
  void AddEngineButtons();
  void UpdateEngineEnables();
  bool ValidateEngine();

  std::unique_ptr<Ui::MailWebPage> ui_;
  // What Load showed, so that Apply writes only what the user changed.
  std::string loaded_engine_, loaded_lyrics_;
};

class CMiscPage : public COptionsPage {
  Q_OBJECT

 public:
  explicit CMiscPage(const OptionsContext& context, QWidget* parent = nullptr);
  ~CMiscPage() override;
  void Load() override;
  // Refuses a feed address that is not a Web address.
  bool Validate() override;
  void Apply() override;
  Ui::MiscPage* ui() const { return ui_.get(); }

 private:
  void UpdateEnables();
  bool ValidateFeed();
  void CheckNow();
  std::string feed() const;

  std::unique_ptr<Ui::MiscPage> ui_;
  // The schedule stored, shown while a feed address is set.
  bool stored_auto_check_ = true;
};

}  // namespace tunebay::dialogs
