#include "tunebay/dialogs/search/search_commands.h"

#include <QPointer>

#include "tunebay/catalogue_access.h"
#include "tunebay/dialogs/search/search_address.h"
#include "tunebay/message_box.h"
#include "tunebay/player_wnd.h"
#include "tunebay/tray/command_table.h"
#include "tunelib/kit/links/open_link.h"
#include "ui_lyrics_search_dialog.h"
#include "ui_web_search_dialog.h"

namespace tunebay::dialogs {

namespace {

using namespace tray;

constexpr int kSearchDialogWidth = 380;  // room for a long title

bool PlayingOrPaused(const CPlayerWnd& engine) {
  return engine.state() == kStatePlaying || engine.state() == kStatePaused;
}

void WebSearch(const OptionsContext& context, const std::string& text) {
  OpenSearchAddress(WebSearchAddress(WebSearchInForce(context.catalogue), text));
}

void LyricsSearch(const OptionsContext& context, const std::string& artist, const std::string& album,
                  const std::string& song) {
  OpenSearchAddress(LyricsSearchAddress(LyricsServiceInForce(context.catalogue), WebSearchInForce(context.catalogue),
                                        artist, album, song));
}

// Shows a search dialog as the player's open dialog; true when confirmed.
bool RunAsOpenDialog(CPlayerWnd* engine, QDialog* dialog) {
  if (engine->openDialog() != nullptr) return false;
  QPointer<QDialog> guard(dialog);
  engine->setOpenDialog(dialog);
  const bool accepted = dialog->exec() == QDialog::Accepted;
  if (guard) engine->setOpenDialog(nullptr);
  return accepted && guard;
}

}  // namespace

bool OpenSearchAddress(const std::string& address) {
  auto say_failed = [](int) {
    PlayerMessageBox(kMsgBrowserFailed, "Tunebay was unable to start your Web browser application");
  };
  if (!address.empty() && OpenLink(QString::fromStdString(address), kShowNormal, nullptr, say_failed) > 32) {
    return true;
  }
  say_failed(0);
  return false;
}

std::string CurrentTrackTitle(const CPlayerWnd& engine) {
  if (!PlayingOrPaused(engine)) return "";
  const uint32_t position = engine.state() == kStatePlaying ? engine.lastPosition() : engine.pausedPosition();
  const int track = engine.CurrentTrackNumber(position);
  return track >= 1 && track <= 99 ? engine.disc().track_titles[track - 1] : "";
}

void RunSearchCommand(const OptionsContext& context, int command) {
  CPlayerWnd* engine = context.engine;
  const PlayerDisc& disc = engine->disc();
  switch (command) {
    case kCmdWebTrack:
      if (PlayingOrPaused(*engine)) WebSearch(context, CurrentTrackTitle(*engine));
      break;
    case kCmdWebDisc: WebSearch(context, disc.title); break;
    case kCmdWebArtist: WebSearch(context, disc.artist); break;
    case kCmdWebMore: {
      CWebSearchDialog dialog;
      if (RunAsOpenDialog(engine, &dialog) && !dialog.text().empty()) WebSearch(context, dialog.text());
      break;
    }
    case kCmdLyricsTrack:
      if (PlayingOrPaused(*engine)) LyricsSearch(context, disc.artist, "", CurrentTrackTitle(*engine));
      break;
    case kCmdLyricsDisc: LyricsSearch(context, disc.artist, disc.title, ""); break;
    case kCmdLyricsArtist: LyricsSearch(context, disc.artist, "", ""); break;
    case kCmdLyricsMore: {
      CLyricsSearchDialog dialog(disc.artist, disc.title, CurrentTrackTitle(*engine));
      if (RunAsOpenDialog(engine, &dialog) &&
          !(dialog.artist().empty() && dialog.album().empty() && dialog.song().empty())) {
        LyricsSearch(context, dialog.artist(), dialog.album(), dialog.song());
      }
      break;
    }
    default: break;
  }
}

CWebSearchDialog::CWebSearchDialog(QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::WebSearchDialog>()) {
  ui_->setupUi(this);
  setMinimumWidth(kSearchDialogWidth);
  connect(ui_->search, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CWebSearchDialog::~CWebSearchDialog() = default;

std::string CWebSearchDialog::text() const { return ui_->text->text().toStdString(); }

CLyricsSearchDialog::CLyricsSearchDialog(const std::string& artist, const std::string& album, const std::string& song,
                                         QWidget* parent)
    : CBkgndDialog(parent), ui_(std::make_unique<Ui::LyricsSearchDialog>()) {
  ui_->setupUi(this);
  setMinimumWidth(kSearchDialogWidth);
  ui_->artist->setText(QString::fromStdString(artist));
  ui_->album->setText(QString::fromStdString(album));
  ui_->song->setText(QString::fromStdString(song));
  connect(ui_->search, &QPushButton::clicked, this, &QDialog::accept);
  connect(ui_->cancel, &QPushButton::clicked, this, &QDialog::reject);
}

CLyricsSearchDialog::~CLyricsSearchDialog() = default;

std::string CLyricsSearchDialog::artist() const { return ui_->artist->text().toStdString(); }
std::string CLyricsSearchDialog::album() const { return ui_->album->text().toStdString(); }
std::string CLyricsSearchDialog::song() const { return ui_->song->text().toStdString(); }

}  // namespace tunebay::dialogs
