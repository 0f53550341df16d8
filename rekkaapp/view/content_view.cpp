#include "rekkaapp/view/content_view.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>

#include "include/class_ids.h"
#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/document/rekka_objects.h"
#include "rekkaapp/view/desktop_shortcut.h"
#include "rekkaapp/view/standalone_page.h"
#include "tunelib/kit/links/open_link.h"

namespace rekkaapp {

namespace {

HRESULT CreatePageHandler(IInternetProtocol** handler) {
  return CreateRekkaObject(CLSID_RekkaProtocol, IID_IInternetProtocol,
                           reinterpret_cast<void**>(handler));
}

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CContentView::CContentView(CBrowserDoc* doc, QWidget* parent) : CInfoView(parent), doc_(doc) {
  set_zoom(GetProfileInt("Settings", "FontSize", 2));
  Create(CreatePageHandler);
  connect(this, &CInfoView::navigateComplete, this, &CContentView::commandsChanged);
  connect(this, &CInfoView::commandStateChanged, this, &CContentView::commandsChanged);
  connect(this, &CInfoView::navigateStarted, this, [this] { emit statusText({}); });
  connect(this, &CInfoView::navigateFailed, this, [this](const QString& address, HRESULT) {
    emit statusText(QStringLiteral("The page %1 cannot be shown.").arg(address));
  });
}

CContentView::~CContentView() = default;

void CContentView::CatalogueOpened() {
  RecreateBrowser();
  copy_available_ = false;
  connect(GetBrowser(), &QTextBrowser::copyAvailable, this, [this](bool on) {
    copy_available_ = on;
    emit commandsChanged();
  });
  QString first = take_first_page_ ? take_first_page_() : QString();
  if (!first.isEmpty()) {
    Navigate(first);
  } else {
    ShowStartPage();
  }
}

void CContentView::ShowStartPage() {
  if (doc_->is_open()) Navigate(QString::fromStdString(StartPageAddress(doc_->path())));
}

void CContentView::ShowDisc(uint32_t disc) {
  if (doc_->is_open()) Navigate(QString::fromStdString(DiscPageAddress(doc_->path(), disc)));
}

ShownPage CContentView::Shown() const { return ReadPageAddress(LocationURL().toStdString()); }

bool CContentView::CanShowProperties() const {
  ShownPage page = Shown();
  return page.kind == ShownPage::Kind::kDisc || page.kind == ShownPage::Kind::kTrack;
}

void CContentView::SelectAll() {
  if (GetBrowser()) GetBrowser()->selectAll();
}

void CContentView::Copy() {
  if (GetBrowser()) GetBrowser()->copy();
}

QPrinter* CContentView::Printer() {
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return printer_.get();
}

void CContentView::Print() {
  QPrintDialog dialog(Printer(), this);
  if (dialog.exec() == QDialog::Accepted) GetBrowser()->print(Printer());
}

void CContentView::PrintPreview() {
  QPrintPreviewDialog dialog(Printer(), this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { GetBrowser()->print(printer); });
  dialog.exec();
}

void CContentView::PageSetup() {
  QPageSetupDialog dialog(Printer(), this);
  dialog.exec();
}

void CContentView::OpenSheetFor(const ShownPage& page) {
  if (page.kind == ShownPage::Kind::kTrack) {
    doc_->ShowTrackProperties(page.disc, page.track);
  } else if (page.kind == ShownPage::Kind::kDisc) {
    doc_->ShowDiscProperties(page.disc);
  }
}

void CContentView::ShowProperties() { OpenSheetFor(Shown()); }

void CContentView::ShowContextProperties() {
  if (context_disc_ == -1) {
    ShowProperties();
    return;
  }
  ShownPage page;
  page.disc = static_cast<uint32_t>(context_disc_);
  page.track = context_track_;
  page.kind = context_track_ >= 0 ? ShownPage::Kind::kTrack : ShownPage::Kind::kDisc;
  OpenSheetFor(page);
}

bool CContentView::OnPageContextMenu(const QPoint& screen, const QString& address) {
  ShownPage page = ReadPageAddress(address.toStdString());
  const bool names_disc =
      page.kind == ShownPage::Kind::kDisc || page.kind == ShownPage::Kind::kTrack;
  context_disc_ = names_disc ? static_cast<int>(page.disc) : -1;
  context_track_ = page.kind == ShownPage::Kind::kTrack ? page.track : -1;
  // Disc ids use all 32 bits; -1 as an int is 0xFFFFFFFF, never a record key.
  QMenu menu(this);
  for (QAction* action : context_actions_) {
    if (action) {
      menu.addAction(action);
    } else {
      menu.addSeparator();
    }
  }
  QAction* properties = menu.addAction(QStringLiteral("&Properties..."));
  properties->setEnabled(context_disc_ != -1 || CanShowProperties());
  connect(properties, &QAction::triggered, this, &CContentView::ShowContextProperties);
  menu.exec(screen);
  return true;
}

bool CContentView::OnCtrlNavigate(const QString& address) {
  ShownPage page = ReadPageAddress(address.toStdString());
  if (page.kind != ShownPage::Kind::kDisc && page.kind != ShownPage::Kind::kTrack) return false;
  OpenSheetFor(page);
  return true;
}

void CContentView::CreateShortcut() {
  const QString address = LocationURL();
  if (address.isEmpty()) return;
  QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) return;
  const QString title = LocationName();
  if (title.isEmpty()) return;
  std::string path = ShortcutPath(desktop.toStdString(), title.toStdString());
  QString program = program_path_.isEmpty() ? QApplication::applicationFilePath() : program_path_;
  if (!WriteDesktopShortcut(path, DesktopEntryText(title.toStdString(), address.toStdString(),
                                                   program.toStdString()))) {
    ShowMessage("Error creating file:\n" + path, MessageKind::kError);
    return;
  }
  ShowMessage("Shortcut to the current page was put to your desktop.");
}

void CContentView::ViewInBrowser() {
  const QString address = LocationURL();
  QByteArray page = KeptPage(address);
  if (address.isEmpty() || page.isEmpty()) return;
  if (!standalone_dir_) standalone_dir_ = std::make_unique<QTemporaryDir>();
  if (!standalone_dir_->isValid()) return;
  QString written;
  if (!WriteStandalonePage(page, standalone_dir_->path(), &written)) return;
  // Failures to start the browser are not reported.
  OpenDocument(written);
}

void CContentView::DiscDeleted(uint32_t disc) {
  WaitCursor wait;
  ShownPage page = Shown();
  if ((page.kind == ShownPage::Kind::kDisc || page.kind == ShownPage::Kind::kTrack) &&
      page.disc == disc) {
    ShowStartPage();
  } else if (page.kind == ShownPage::Kind::kLetterList) {
    Refresh();
  }
}

void CContentView::DiscSaved(uint32_t disc, bool changed) {
  ShownPage page = Shown();
  if ((page.kind == ShownPage::Kind::kDisc || page.kind == ShownPage::Kind::kTrack) &&
      page.disc == disc) {
    Refresh();
  } else if (page.kind == ShownPage::Kind::kLetterList && changed) {
    Refresh();
  }
}

void CContentView::SettingsChanged() {
  int level = GetProfileInt("Settings", "FontSize", 2);
  if (level != zoom()) {
    set_zoom(level);
    ExecZoom();
  }
}

}  // namespace rekkaapp
