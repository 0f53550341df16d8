#include "tunebay/dialogs/options_sheet.h"

#include <QApplication>
#include <QPointer>
#include <QTabWidget>

#include "tunebay/dialogs/options/customize_page.h"
#include "tunebay/dialogs/options/display_page.h"
#include "tunebay/dialogs/options/general_pages.h"
#include "tunebay/dialogs/options/play_prefs_page.h"
#include "tunebay/dialogs/internet/internet_page.h"
#include "tunebay/dialogs/titles/titles_page.h"
#include "tunebay/dialogs/volume/volume_page.h"
#include "tunebay/player_wnd.h"

namespace tunebay::dialogs {

COptionsSheet::COptionsSheet(const OptionsContext& context, QWidget* parent)
    : CBkgndPropertySheet(kDiscOptionsCaption, parent) {
  ShowApplyButton(false);
  GetTabControl()->setUsesScrollButtons(false);  // every page's tab in sight
  CPlayerWnd* engine = context.engine;
  if (engine != nullptr && engine->state() != kStateNotReady) {
    AddPage(new CTitlesPage(context, CopyDisc(*engine)));
  }
  AddPage(new CPlayPrefsPage(context));
  AddPage(new CVolumePage(context));
  AddPage(new CInternetPage(context));
  AddPage(new CMailWebPage(context));
  AddPage(new CCustomizePage(context));
  AddPage(new CDisplayPage(context));
  AddPage(new CSystemPage(context));
  AddPage(new CMiscPage(context));
}

void COptionsSheet::accept() {
  if (CBkgndPropertyPage* shown = GetPage(GetActiveIndex()); shown != nullptr && !shown->OnKillActive()) return;
  for (int i = 0; i < GetPageCount(); ++i) {
    auto* page = qobject_cast<COptionsPage*>(GetPage(i));
    if (page != nullptr && !page->Validate()) {
      SetActivePage(i);
      return;
    }
  }
  CBkgndPropertySheet::accept();
}

void RunDiscOptions(const OptionsContext& context) {
  CPlayerWnd* engine = context.engine;
  if (engine->dialogOpen() || QApplication::activeModalWidget() != nullptr) {
    if (auto* open = qobject_cast<QWidget*>(engine->openDialog())) {
      open->show();
      open->raise();
      open->activateWindow();
    }
    emit engine->raiseDialogRequested();
    return;
  }
  const int random_before = engine->Preference("RandomPlay", 0);
  QPointer<COptionsSheet> sheet = new COptionsSheet(context);
  engine->setOpenDialog(sheet);
  sheet->exec();
  if (sheet == nullptr) return;  // deleted at shutdown
  engine->setOpenDialog(nullptr);
  const CPlayPrefsPage* prefs = sheet->FindPage<CPlayPrefsPage>();
  const bool list_changed = prefs != nullptr && prefs->playListChanged();
  delete sheet;
  if (engine->Preference("RandomPlay", 0) != random_before || list_changed) engine->RebuildOrder();
}

}  // namespace tunebay::dialogs
