// The engine on a disc-image drive with a fake catalogue, and the options
// context the pages get: every message a page sends is recorded and then
// delivered to the engine as the program does.
#pragma once

#include <QApplication>
#include <QTimer>

#include <cstdint>
#include <utility>
#include <vector>

#include "tunebay/acquisition.h"
#include "tunebay/dialogs/options_context.h"
#include "tunebay/dialogs/player_messages.h"
#include "tunebay/tests/engine_fixture.h"

namespace tunebay::testing {

// The connection window's stand-in: runs are waited for unseen and noted,
// and a person who always picks the row `pick` of several matches.
class RecordingPresenter : public LookupPresenter {
 public:
  QObject* ShowModeless(AcquisitionRunner*, const QString&) override { return nullptr; }
  HRESULT RunModal(AcquisitionRunner* runner, const QString& caption) override {
    captions.push_back(caption);
    return RunLookupModally(runner, nullptr, caption);
  }
  int ChooseMatch(const std::vector<vantrel::cddb::MatchSummary>& offered) override {
    offers.push_back(offered);
    return pick;
  }
  std::vector<QString> captions;
  std::vector<std::vector<vantrel::cddb::MatchSummary>> offers;
  int pick = 0;
};

class DialogFixture : public EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    // Valid mail settings, so that confirming the sheet asks nothing.
    store_->SetSetting("Mail\\MailServer", "smtp.example");
    store_->SetSetting("Mail\\EmailAddress", "me@example");
  }
  void StartWithDisc(const std::string& description = "track silence 200\ntrack silence 150\ntrack silence 90\n") {
    WriteDisc(description);
    StartEngine();
  }
  dialogs::OptionsContext Context() {
    dialogs::OptionsContext c;
    c.engine = engine_.get();
    c.catalogue = access_.get();
    c.send = [this](uint32_t message, int param) {
      sent.emplace_back(message, param);
      dialogs::PlayerMessageTargets targets;
      targets.engine = engine_.get();
      dialogs::DeliverPlayerMessage(targets, message, param);
    };
    c.reload_menu = [this] { ++menu_reloads; };
    c.cd_drives = [] { return std::vector<std::string>{"D:", "E:"}; };
    return c;
  }
  std::vector<uint32_t> Messages() const {
    std::vector<uint32_t> out;
    for (const auto& m : sent) out.push_back(m.first);
    return out;
  }
  int SettingInt(const std::string& name, int fallback = -12345) {
    return access_->GetInt(name.substr(0, name.find('\\')), name.substr(name.find('\\') + 1), fallback);
  }
  // Runs work once the next modal loop has started (dialogs opened by exec).
  static void WhenModal(std::function<void()> work) {
    QTimer::singleShot(0, [work = std::move(work)] { work(); });
    // A dialog the work failed to close must not hang the test.
    QTimer::singleShot(5000, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a modal dialog was left open";
        modal->close();
      }
    });
  }

  std::vector<std::pair<uint32_t, int>> sent;
  int menu_reloads = 0;
};

}  // namespace tunebay::testing
