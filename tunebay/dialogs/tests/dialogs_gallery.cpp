// Not a test: shows the Disc Options sheet with every page, and the dialogs
// the pages open, over the engine with a disc image, and saves a picture of
// each into the folder named by the first argument
// (scripts/dialog-screenshots.sh runs it under Xvfb).
#include <QApplication>
#include <QListWidget>
#include <QTabWidget>

#include "tunebay/dialogs/options/display_page.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/search/search_commands.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/dialogs/titles/play_list_dialog.h"
#include "tunebay/dialogs/volume/alsa_mixers.h"
#include "tunebay/dialogs/volume/volume_page.h"
#include "tunebay/windows/message_window.h"
#include "tunelib/kit/skin/caption_hook.h"

namespace tunebay::testing {
namespace {

QString g_folder;

void Save(QWidget* widget, const QString& name) {
  widget->show();
  widget->raise();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  widget->grab().save(g_folder + "/" + name + ".png");
}

class Gallery : public DialogFixture {};

TEST_F(Gallery, Shots) {
  StartWithDisc("track silence 200\ntrack silence 150\ntrack data 30\ntrack silence 95\n");
  access_->SetDiscString(DiscId(), "Artist", "Simon & Garfunkel");
  access_->SetDiscString(DiscId(), "Title", "Bridge Over Troubled Water");
  access_->SetDiscString(DiscId(), "Category", "folk");
  engine_->ReloadTitles();
  store_->SetSetting("Internet\\CDDBSite", "127.0.0.1");  // a server of the user's, in no list
  store_->SetSetting("Internet\\CDDBPort", 8000);
  access_->WriteBack();
  dialogs::PlayerMixers mixers(std::make_unique<dialogs::AlsaMixers>(), {});
  dialogs::OptionsContext context = Context();
  context.mixers = &mixers;
  dialogs::COptionsSheet sheet(context);
  sheet.resize(sheet.sizeHint());
  for (int i = 0; i < sheet.GetPageCount(); ++i) {
    sheet.SetActivePage(i);
    Save(&sheet, QString("sheet-%1-%2").arg(i).arg(sheet.GetTabControl()->tabText(i).remove('&').remove(' ')));
  }
  sheet.hide();
  const std::vector<std::pair<QWidget*, QString>> dialogs = {
      {new dialogs::CPlayListDialog(dialogs::CopyDisc(*engine_), {0, 1, 3, 0}), "play-list"},
      {new dialogs::CTooltipOptionsDialog(dialogs::TooltipOptions{}), "tooltip-options"},
      {new dialogs::CMenuOptionsDialog(dialogs::MenuOptions{}), "menu-options"},
      {new dialogs::CMixerSettingsDialog(mixers.Devices(), dialogs::DestinationCode(dialogs::kStreamDevice, 0)), "mixer-settings"},
      {new dialogs::CWebSearchDialog(), "search-web"},
      {new dialogs::CLyricsSearchDialog("Simon & Garfunkel", "Bridge Over Troubled Water", ""), "search-lyrics"},
  };
  for (const auto& [dialog, name] : dialogs) {
    Save(dialog, name);
    delete dialog;
  }
  // The play list editor's refusal of one entry too many, as its window.
  const MessageHandler previous = SetMessageHandler([](const PlayerMessage& message) {
    QTimer::singleShot(0, [] {
      if (QWidget* shown = QApplication::activeModalWidget()) {
        Save(shown, "play-list-full");
        shown->close();
      }
    });
    return ShowMessageWindow(message);
  });
  dialogs::CPlayListDialog full(dialogs::CopyDisc(*engine_), std::vector<int>(dialogs::kEditorMaxPlayList, 0));
  full.findChild<QListWidget*>("playable")->item(0)->setSelected(true);
  full.Add();
  SetMessageHandler(previous);
}

}  // namespace
}  // namespace tunebay::testing

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallDialogHook(true);  // as the player does
  ::testing::InitGoogleTest(&argc, argv);
  tunebay::testing::g_folder = argc > 1 ? argv[1] : ".";
  return RUN_ALL_TESTS();
}
