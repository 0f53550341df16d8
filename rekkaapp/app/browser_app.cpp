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
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/frame/options_general_page.h"
#include "rekkaapp/properties/disc_prop_sheet.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/view/content_view.h"
#include "rekkaapp/view/page_address.h"
#include "tunelib/kit/skin/caption_hook.h"
#include "tunelib/kit/skin/skin_settings.h"

namespace rekkaapp {

CBrowserApp::CBrowserApp() : doc_(std::make_unique<CBrowserDoc>()) {
  connect(&instance_, &BrowserInstance::requestReceived, this, &CBrowserApp::Request);
}

CBrowserApp::~CBrowserApp() {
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
  switch (instance_.Claim()) {
    case BrowserInstance::Role::kFirst:
      break;
    case BrowserInstance::Role::kSecond:
      BrowserInstance::HandOver(line.entry, QString::fromStdString(line.page));
      exit_code_ = 0;
      return false;
    case BrowserInstance::Role::kFailed:
      exit_code_ = 1;
      return false;
  }
  SetMessageHandler([this](const std::string& text, MessageKind kind) {
    ShowMessageWindow(frame_ && frame_->isVisible() ? frame_.get() : nullptr, text, kind);
  });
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
  auto* profile = new PaintProfile(frame_.get());
  connect(frame_.get(), &CMainFrame::bandCreated, profile, &PaintProfile::WatchTree);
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
  return true;
}

bool CBrowserApp::OpenCatalogue(const std::string& path, bool create) {
  if (doc_->OpenDocument(path, create)) {
    QString full = QFileInfo(QString::fromStdString(path)).absoluteFilePath();
    frame_->ShowRecentFiles(RecentFiles::Add(full));
    return true;
  }
  // The previous catalogue is closed: an empty tree and no page.
  if (frame_->tree()) frame_->tree()->Build();
  frame_->view()->RecreateBrowser();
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

void CBrowserApp::Request(quint32 entry, const QString& page) {
  BringForward();
  if (!page.isEmpty()) {
    std::string path = CataloguePathOfPage(page.toStdString());
    if (doc_->is_open() && path == doc_->path()) {
      frame_->view()->Navigate(page);
    } else {
      first_page_ = page;
      OpenCatalogue(path, false);
    }
  } else if (entry != 0 && doc_->is_open()) {
    frame_->view()->ShowDisc(entry);
  }
}

}  // namespace rekkaapp
