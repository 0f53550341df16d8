// CContentView: the browser's main view, the catalogue's pages in a
// CInfoView. It builds the addresses of the start and disc pages from the
// document's path, reads disc and track ids back from the address shown
// (Properties), offers the page commands (navigation, printing, copying,
// desktop shortcut, the page in the desktop's web browser) and follows the
// document's notices (opened, disc deleted or saved, settings changed).
#pragma once

#include <QList>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <memory>

#include "tunelib/kit/pageview/info_view.h"
#include "rekkaapp/view/page_address.h"

class QAction;
class QPrinter;

namespace rekkaapp {

class CBrowserDoc;

class CContentView : public CInfoView {
  Q_OBJECT

 public:
  CContentView(CBrowserDoc* doc, QWidget* parent = nullptr);
  ~CContentView() override;

  // The first page after a catalogue was opened when it is not the start
  // page (the entry disc of the command line): taken, and so used once.
  void set_first_page_taker(std::function<QString()> taker) { take_first_page_ = std::move(taker); }
  // The frame's commands shown in the page context menu, in menu order (null
  // entries become separators); the menu ends with the view's own Properties.
  void set_context_actions(QList<QAction*> actions) { context_actions_ = std::move(actions); }
  // The program written into desktop shortcuts.
  void set_program_path(const QString& path) { program_path_ = path; }

  // A catalogue was opened: a new browser, then the entry disc or the start page.
  void CatalogueOpened();
  void ShowStartPage();
  void ShowDisc(uint32_t disc);

  ShownPage Shown() const;
  bool CanShowProperties() const;
  bool CanCopy() const { return copy_available_; }
  int context_disc() const { return context_disc_; }
  int context_track() const { return context_track_; }

  void SelectAll();
  void Copy();
  void Print();
  void PrintPreview();
  void PageSetup();
  void ShowProperties();
  void ShowContextProperties();
  void CreateShortcut();
  void ViewInBrowser();

  void DiscDeleted(uint32_t disc);
  // A deleted disc was put back: the pages that list it show it again.
  void DiscRestored(uint32_t disc);
  void DiscSaved(uint32_t disc, bool changed);
  void ImportFinished() { Refresh(); }
  // Another program changed the catalogue: the page shown is made again in
  // its place; a page of a disc that is gone gives way to the start page.
  void CatalogueChangedOutside();
  void SettingsChanged();

 signals:
  void statusText(const QString& text);
  void commandsChanged();

 protected:
  bool OnPageContextMenu(const QPoint& screen, const QString& address) override;
  bool OnCtrlNavigate(const QString& address) override;

 private:
  void OpenSheetFor(const ShownPage& page);
  bool DiscIsGone(uint32_t disc) const;
  QPrinter* Printer();

  CBrowserDoc* doc_;
  std::function<QString()> take_first_page_;
  QList<QAction*> context_actions_;
  QString program_path_;
  int context_disc_ = -1;
  int context_track_ = -1;
  bool copy_available_ = false;
  // Addresses whose page could not be made: an error page, no disc to show.
  QSet<QString> failed_pages_;
  QString failing_;
  std::unique_ptr<QPrinter> printer_;
  std::unique_ptr<QTemporaryDir> standalone_dir_;
};

}  // namespace rekkaapp
