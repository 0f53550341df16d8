#include "rekkaapp/app/browser_app.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/app/message_window.h"
#include "rekkaapp/app/paint_profile.h"
#include "rekkaapp/app/recent_files.h"
#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/damaged_bar.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/frame/options_general_page.h"
#include "rekkaapp/properties/disc_prop_sheet.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/view/content_view.h"
#include "rekkaapp/view/page_address.h"
#include "tunelib/kit/skin/caption_hook.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace rekkaapp {

namespace {

// A first browser that ends without a window gives the request back; the
// second start then tries to become the browser itself, this many times.
constexpr int kClaimRounds = 10;

}  // namespace

CBrowserApp::CBrowserApp() : doc_(std::make_unique<CBrowserDoc>()) {
  instance_.set_request_handler([this](const HandOverRequest& request) { Request(request); });
  instance_.set_busy_check([this] { return doc_ && doc_->busy()->busy(); });
  connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { instance_.SetReady(false); });
}

CBrowserApp::~CBrowserApp() {
  instance_.SetReady(false);
  // Its filters would see the frame's children go after the frame itself.
  delete profile_;
  frame_.reset();
  doc_.reset();
  SetMessageHandler(MessageHandler());
  InstallDialogHook(false);
}

bool CBrowserApp::InitInstance(const std::vector<std::string>& args) {
  // The dialogs' captions from the settings; the browser's dialogs have no
  // skin background.
  COptionsGeneralPage::ApplyCaptionSettings();
  InstallDialogHook(true);
  SetSkinEnabled(false);
  BrowserCommandLine line = ParseBrowserCommandLine(args);
  SetMessageHandler([this](const std::string& text, MessageKind kind) {
    BusyGate::Scope busy(doc_ ? doc_->busy() : nullptr);
    ShowMessageWindow(frame_ && frame_->isVisible() ? frame_.get() : nullptr, text, kind);
  });
  switch (ClaimOrHandOver(line)) {
    case Start::kFirst:
      break;
    case Start::kHandedOver:
      exit_code_ = 0;
      return false;
    case Start::kFailed:
      exit_code_ = 1;
      return false;
  }
  ApplyDefaultDatabase(&line, DefaultDatabasePath());
  if (line.shell == ShellCommand::kUnsupported) {
    ShowMessage("Unsupported command line options were used.\nApplication will close.", MessageKind::kError);
    exit_code_ = 1;
    return false;
  }
  entry_ = line.entry;
  first_page_ = QString::fromStdString(line.page);

  frame_ = std::make_unique<CMainFrame>(doc_.get());
  frame_->view()->set_first_page_taker([this] { return TakeFirstPage(); });
  // The property sheets; after each save the pages of the disc reload and
  // the tree retitles it.
  doc_->set_sheet_runner([this](ICatalogueRecord* record, uint32_t disc, int track) {
    RunPropertySheets(doc_.get(), record, disc, track, frame_.get(), [this](uint32_t saved, bool changed) {
      frame_->view()->DiscSaved(saved, changed);
      if (frame_->tree()) frame_->tree()->tree_model()->RetitleDisc(saved, changed);
    });
  });
  profile_ = new PaintProfile(frame_.get());
  connect(frame_.get(), &CMainFrame::bandCreated, profile_, &PaintProfile::WatchTree);
  profile_->WatchOutsideChanges(doc_.get());
  connect(frame_.get(), &CMainFrame::openRequested, this,
          [this](const QString& path, bool create) { OpenCatalogue(path.toStdString(), create); });
  const FrameLayout layout = FrameLayout::Read();
  frame_->RestoreLayout(layout);
  if (layout.content_band_size > 0) frame_->set_band_width_wanted(layout.content_band_size);

  std::string path = line.file;
  bool create = false;
  if (line.shell == ShellCommand::kNew) {
    path = QFileDialog::getSaveFileName(nullptr, QStringLiteral("New"), {},
                                        QStringLiteral("Rekka Files (*.rkc)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite)
               .toStdString();
    if (path.empty()) {
      exit_code_ = 0;
      return false;
    }
    if (QFileInfo(QString::fromStdString(path)).suffix().isEmpty()) path += ".rkc";
    create = true;
  }
  frame_->ShowRecentFiles(RecentFiles::Read());
  if (!OpenCatalogue(path, create)) {
    exit_code_ = 1;
    return false;
  }
  frame_->show();
  if (layout.show_content) frame_->ShowContentBand(true);
  // Second starts that came during start-up are shown now.
  instance_.SetReady(true);
  return true;
}

CBrowserApp::Start CBrowserApp::ClaimOrHandOver(const BrowserCommandLine& line) {
  HandOverRequest request;
  // A print or other shell request is not carried over: it only brings the
  // running browser forward.
  if (line.shell == ShellCommand::kOpen) {
    request.entry = line.entry;
    request.page = QString::fromStdString(line.page);
    // The running browser has a working folder of its own.
    if (request.page.isEmpty()) {
      request.file = QFileInfo(QString::fromStdString(line.file)).absoluteFilePath();
    }
  } else if (line.shell == ShellCommand::kNew) {
    request.entry = line.entry;
  }
  BrowserInstance::HandOverResult handed = BrowserInstance::HandOverResult::kNotTaken;
  for (int round = 0; round < kClaimRounds && handed == BrowserInstance::HandOverResult::kNotTaken;
       ++round) {
    const BrowserInstance::Role role = instance_.Claim();
    if (role == BrowserInstance::Role::kFirst) return Start::kFirst;
    if (role == BrowserInstance::Role::kFailed) return Start::kFailed;
    handed = BrowserInstance::HandOver(request);
  }
  if (handed == BrowserInstance::HandOverResult::kTaken) return Start::kHandedOver;
  ShowMessage("The running Rekka Browser does not answer.\nApplication will close.", MessageKind::kError);
  return Start::kFailed;
}

bool CBrowserApp::OpenCatalogue(const std::string& path, bool create) {
  if (doc_->OpenDocument(path, create)) {
    QString full = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    frame_->ShowRecentFiles(RecentFiles::Add(full));
    return true;
  }
  // The catalogue shown stays; only a failed reopen of it leaves none.
  if (doc_->is_open()) return false;
  if (frame_->tree()) frame_->tree()->Build();
  frame_->view()->RecreateBrowser();
  frame_->damaged_bar()->Update();
  frame_->UpdateTitle();
  return false;
}

QString CBrowserApp::TakeFirstPage() {
  QString page = std::exchange(first_page_, QString());
  uint32_t entry = std::exchange(entry_, 0);
  if (page.isEmpty() && entry != 0) {
    page = QString::fromStdString(DiscPageAddress(doc_->path(), entry));
  }
  return page;
}

void CBrowserApp::BringForward() {
  if (frame_->isMinimized()) frame_->showNormal();
  frame_->show();
  frame_->raise();
  frame_->activateWindow();
}

void CBrowserApp::Request(const HandOverRequest& request) {
  BringForward();
  if (!request.page.isEmpty()) {
    ShowPageOf(request.page);
  } else if (!request.file.isEmpty()) {
    ShowCatalogue(request.file, request.entry);
  } else if (request.entry != 0 && doc_->is_open()) {
    frame_->view()->ShowDisc(request.entry);
  }
}

// Nothing is asked before another catalogue opens: records are saved one
// by one as their sheets apply, so nothing of the open one is unsaved.
void CBrowserApp::ShowPageOf(const QString& page) {
  const std::string path = CataloguePathOfPage(page.toStdString());
  if (doc_->Holds(path)) {
    frame_->view()->Navigate(page);
    return;
  }
  first_page_ = page;
  if (!OpenCatalogue(path, false)) first_page_.clear();
}

void CBrowserApp::ShowCatalogue(const QString& file, uint32_t entry) {
  const std::string path = file.toStdString();
  if (doc_->Holds(path)) {
    if (entry != 0) frame_->view()->ShowDisc(entry);
    return;
  }
  entry_ = entry;
  if (!OpenCatalogue(path, false)) entry_ = 0;
}

}  // namespace rekkaapp
