#include "rekkaapp/view/content_view.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QUrl>
#include <utility>

#include "include/catalogue_repair.h"
#include "include/class_ids.h"
#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/document/rekka_objects.h"
#include "rekkaapp/view/desktop_shortcut.h"
#include "rekkaapp/view/page_printing.h"
#include "rekkaapp/view/standalone_page.h"
#include "tunelib/kit/links/open_link.h"

namespace rekkaapp {

namespace {

using vantrel::com::Ref;

// The pages of a catalogue opened read-only are made without writing to it.
HRESULT CreatePageHandler(const CBrowserDoc* doc, IInternetProtocol** handler) {
  HRESULT hr = CreateRekkaObject(CLSID_RekkaProtocol, IID_IInternetProtocol,
                                 reinterpret_cast<void**>(handler));
  if (FAILED(hr) || !*handler || !doc->read_only()) return hr;
  vantrel::com::Ref<IRekkaPageOptions> options;
  if (FAILED((*handler)->QueryInterface(IID_IRekkaPageOptions, options.PutVoid()))) {
    (*handler)->Release();
    *handler = nullptr;
    return E_NOINTERFACE;  // no page rather than one that writes
  }
  return options->SetReadOnly(1);
}

class WaitCursor {
 public:
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

CContentView::CContentView(CBrowserDoc* doc, QWidget* parent) : CInfoView(parent), doc_(doc) {
  set_zoom(GetProfileInt("Settings", "FontSize", 2));
  Create([doc](IInternetProtocol** handler) { return CreatePageHandler(doc, handler); });
  connect(this, &CInfoView::navigateComplete, this, &CContentView::commandsChanged);
  connect(this, &CInfoView::commandStateChanged, this, &CContentView::commandsChanged);
  connect(this, &CInfoView::navigateStarted, this, [this] { emit statusText({}); });
  connect(this, &CInfoView::navigateFailed, this, [this](const QString& address, HRESULT) {
    failing_ = address;
    emit statusText(QStringLiteral("The page %1 cannot be shown.").arg(address));
  });
  // navigateFailed comes just before the navigateComplete of the same page.
  connect(this, &CInfoView::navigateComplete, this, [this](const QString& address) {
    if (std::exchange(failing_, QString()) == address) {
      failed_pages_.insert(address);
    } else {
      failed_pages_.remove(address);
    }
    emit commandsChanged();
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
  if (failed_pages_.contains(LocationURL())) return false;
  ShownPage page = Shown();
  return page.names_disc();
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
  if (dialog.exec() == QDialog::Accepted) PrintPage(GetBrowser()->document(), Printer());
}

void CContentView::PrintPreview() {
  QPrintPreviewDialog dialog(Printer(), this);
  connect(&dialog, &QPrintPreviewDialog::paintRequested, this,
          [this](QPrinter* printer) { PrintPage(GetBrowser()->document(), printer); });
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
  const bool names_disc = page.names_disc() && !failed_pages_.contains(address);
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
  BusyGate::Scope busy(doc_->busy());
  menu.exec(screen);
  return true;
}

bool CContentView::OnCtrlNavigate(const QString& address) {
  ShownPage page = ReadPageAddress(address.toStdString());
  if (!page.names_disc()) return false;
  OpenSheetFor(page);
  return true;
}

void CContentView::CreateShortcut() {
  const QString address = LocationURL();
  if (address.isEmpty()) return;
  // The desktop folder of the XDG user directories (user-dirs.dirs), made
  // when it is not there yet.
  QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (desktop.isEmpty()) return;
  QDir().mkpath(desktop);
  if (LocationName().isEmpty()) return;
  const std::string title = ShortcutTitle(LocationName().toStdString(), address.toStdString());
  QString program = program_path_.isEmpty() ? QApplication::applicationFilePath() : program_path_;
  const std::string contents = DesktopEntryText(title, address.toStdString(), program.toStdString());
  std::string path = FreeShortcutPath(desktop.toStdString(), title, contents);
  if (!WriteDesktopShortcut(path, contents)) {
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
  if (page.names_disc() &&
      page.disc == disc) {
    ShowStartPage();
  } else if (page.kind == ShownPage::Kind::kLetterList) {
    Refresh();
  }
}

void CContentView::DiscRestored(uint32_t disc) {
  ShownPage page = Shown();
  if (!page.names_disc() || page.disc == disc) Refresh();
}

bool CContentView::DiscIsGone(uint32_t disc) const {
  ICatalogue* db = doc_->database();
  // A catalogue that cannot be read now (deleted, being replaced) keeps the
  // page: it shows why, and the disc again once the catalogue is back.
  if (!db || FAILED(db->Lock())) return false;
  Ref<ICatalogueRecord> record;
  const bool gone = FAILED(db->OpenRecord(kRecordKindDisc, disc, 0, record.Put()));
  record.Reset();
  db->Unlock();
  return gone;
}

void CContentView::CatalogueChangedOutside() {
  ShownPage page = Shown();
  if (page.names_disc() && DiscIsGone(page.disc)) {
    WaitCursor wait;
    ShowStartPage();
    return;
  }
  Refresh();
}

void CContentView::DiscSaved(uint32_t disc, bool changed) {
  ShownPage page = Shown();
  if (page.names_disc() &&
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
