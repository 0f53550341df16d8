#include "tunebay/dialogs/titles/titles_page.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>

#include <cstdio>

#include "tunebay/catalogue_access.h"
#include "tunebay/message_box.h"
#include "tunebay/player_wnd.h"
#include "ui_titles_page.h"

namespace tunebay::dialogs {

const char* const kCategories[11] = {"blues", "classical", "country", "data",       "folk",      "jazz",
                                     "misc",  "newage",    "reggae",  "rock",       "soundtrack"};

CTitlesPage::CTitlesPage(const OptionsContext& context, DiscCopy disc, QWidget* parent)
    : COptionsPage(context, parent), ui_(std::make_unique<Ui::TitlesPage>()), disc_(std::move(disc)) {
  ui_->setupUi(this);
  for (const char* category : kCategories) ui_->category->addItem(category);
  Load();
  ReadFields();  // the record as the fields show it
  loaded_ = disc_;
  ui_->trackTitle->installEventFilter(this);
  ui_->artist->installEventFilter(this);
  connect(ui_->trackList, &QListWidget::currentRowChanged, this, &CTitlesPage::SelectTrack);
  connect(ui_->set, &QPushButton::clicked, this, &CTitlesPage::SetTrackTitle);
  connect(ui_->acquire, &QPushButton::clicked, this, &CTitlesPage::Acquire);
  connect(ui_->chooseMatch, &QPushButton::clicked, this, &CTitlesPage::ChooseMatchAgain);
  CPlayerWnd* engine = context.engine;
  ui_->chooseMatch->setEnabled(engine != nullptr && engine->discLoaded());
  connect(ui_->artist, &QComboBox::editTextChanged, this, [this] { SetModified(); });
  connect(ui_->discTitle, &QLineEdit::textEdited, this, [this] { SetModified(); });
  connect(ui_->category, &QComboBox::activated, this, [this] { SetModified(); });
}

CTitlesPage::~CTitlesPage() = default;

bool CTitlesPage::OnSetActive() {
  // The first time the page is shown the typing goes to the selected
  // track's title.
  if (!focus_placed_) {
    focus_placed_ = true;
    ui_->trackTitle->setFocus(Qt::OtherFocusReason);
  }
  return COptionsPage::OnSetActive();
}

void CTitlesPage::Load() {
  ui_->artist->setEditText(QString::fromStdString(disc_.artist));
  ui_->discTitle->setText(QString::fromStdString(disc_.title));
  SelectCategory(disc_.category);
  char total[32];
  std::snprintf(total, sizeof total, "%d:%02d", disc_.table.disc_seconds / 60, disc_.table.disc_seconds % 60);
  ui_->totalTime->setText(total);
  FillTrackList();
  SelectTrack(0);
}

QString CTitlesPage::TrackEntry(int index) const {
  const int length = disc_.lengths[index];
  const std::string shown = length == -1 ? "not playable" : FormatMinutes(length);
  return QString("%1. %2  [%3]")
      .arg(index + 1)
      .arg(QString::fromStdString(disc_.track_titles[index]), QString::fromStdString(shown));
}

void CTitlesPage::FillTrackList() {
  const QSignalBlocker block(ui_->trackList);
  ui_->trackList->clear();
  for (int i = 0; i < disc_.track_count(); ++i) ui_->trackList->addItem(TrackEntry(i));
}

void CTitlesPage::SelectCategory(const std::string& category) {
  ui_->category->setCurrentIndex(ui_->category->findText(QString::fromStdString(category), Qt::MatchFixedString));
}

void CTitlesPage::SelectTrack(int index) {
  if (index < 0 || index >= disc_.track_count()) return;
  {
    const QSignalBlocker block(ui_->trackList);
    ui_->trackList->setCurrentRow(index);
  }
  ui_->trackTitle->setText(QString::fromStdString(disc_.track_titles[index]));
  ui_->trackTitle->setCursorPosition(0);
  ui_->trackTitle->selectAll();
  ui_->trackTitle->setFocus();
}

void CTitlesPage::SetTrackTitle() {
  const int index = ui_->trackList->currentRow();
  if (index < 0 || index >= disc_.track_count()) return;
  ReadFields();
  disc_.track_titles[index] = ui_->trackTitle->text().toStdString();
  ui_->trackList->item(index)->setText(TrackEntry(index));
  SelectTrack((index + 1) % disc_.track_count());
  SetModified();
}

void CTitlesPage::ReadFields() {
  disc_.artist = ui_->artist->currentText().toStdString();
  disc_.title = ui_->discTitle->text().toStdString();
  const int category = ui_->category->currentIndex();
  disc_.category = category >= 0 ? kCategories[category] : "";
}

void CTitlesPage::FillArtists() {
  if (artists_listed_) return;
  artists_listed_ = true;
  const QString typed = ui_->artist->currentText();
  for (const std::string& artist : catalogue()->ListValues("Artist")) {
    ui_->artist->addItem(QString::fromStdString(artist));
  }
  ui_->artist->setEditText(typed);
}

bool CTitlesPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_->trackTitle && event->type() == QEvent::KeyPress) {
    // Enter in the edit sets the title and is not passed on to the sheet,
    // whose default button stays OK for Enter anywhere else.
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      SetTrackTitle();
      return true;
    }
  }
  if (watched == ui_->artist && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)) {
    FillArtists();
  }
  return COptionsPage::eventFilter(watched, event);
}

void CTitlesPage::Acquire() { RunAcquire(false); }

void CTitlesPage::ChooseMatchAgain() { RunAcquire(true); }

void CTitlesPage::RunAcquire(bool choose_again) {
  CPlayerWnd* engine = context().engine;
  if (engine == nullptr) return;
  ReadFields();
  AcquisitionRunner runner(engine->LookupSettings(), disc_.table, engine->fetchFunction());
  if (!choose_again) {
    runner.SetChosenMatch(fetched_match_ ? *fetched_match_
                                         : catalogue()->GetDiscString(disc_.disc_id(), kChosenMatchField, ""));
  }
  LookupPresenter* presenter = engine->lookupPresenter();
  HRESULT result = E_ABORT;
  if (presenter) {
    runner.SetChooser([presenter](const auto& offered) { return presenter->ChooseMatch(offered); });
    result = RunLookupModally(&runner, presenter, QStringLiteral("Acquire"));
  } else {
    result = WaitWithProgressWindow(&runner);
  }
  const std::string message = vantrel::cddb::LookupResultMessage(result, runner.errorText());
  if (!message.empty()) PlayerMessageBox(0, message);
  if (result != S_OK) return;
  fetched_match_ = runner.chosenMatch();
  TakeFetched(runner.fetched());
  PlayerMessageBox(0, "CD track titles were successfully updated.");
}

HRESULT CTitlesPage::WaitWithProgressWindow(AcquisitionRunner* runner) {
  QProgressDialog progress("Connecting...", "Cancel", 0, 0, this);
  progress.setWindowTitle("Acquire");
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(0);
  connect(runner, &AcquisitionRunner::statusChanged, &progress, &QProgressDialog::setLabelText);
  connect(&progress, &QProgressDialog::canceled, runner, &AcquisitionRunner::Cancel);
  QEventLoop wait;
  connect(runner, &AcquisitionRunner::finished, &wait, &QEventLoop::quit);
  runner->Start();
  progress.show();
  wait.exec();
  progress.hide();
  return runner->result();
}

void CTitlesPage::TakeFetched(const vantrel::cddb::LookupDisc& fetched) {
  for (int i = 0; i < disc_.track_count() && i < static_cast<int>(fetched.trackTitles.size()); ++i) {
    disc_.track_titles[i] = fetched.trackTitles[i];
  }
  disc_.artist = fetched.artist;
  disc_.title = fetched.title;
  disc_.category = fetched.category;
  ui_->artist->setEditText(QString::fromStdString(disc_.artist));
  ui_->discTitle->setText(QString::fromStdString(disc_.title));
  SelectCategory(disc_.category);
  FillTrackList();
  SelectTrack(0);
  SetModified();
}

void CTitlesPage::Apply() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  ReadFields();
  if (!fetched_match_ && disc_.artist == loaded_.artist && disc_.title == loaded_.title &&
      disc_.category == loaded_.category && disc_.track_titles == loaded_.track_titles) {
    QApplication::restoreOverrideCursor();
    return;
  }
  loaded_ = disc_;
  CatalogueAccess* c = catalogue();
  const uint32_t id = disc_.disc_id();
  c->SetDiscString(id, "Artist", disc_.artist);
  c->SetDiscString(id, "Title", disc_.title);
  c->SetDiscString(id, "Category", disc_.category);
  c->SetDiscInt(id, "TrackCount", disc_.track_count());
  for (int i = 0; i < disc_.track_count(); ++i) {
    c->SetDiscString(id, "Track" + std::to_string(i + 1), disc_.track_titles[i]);
    c->SetDiscInt(id, "Time" + std::to_string(i + 1), disc_.lengths[i]);
  }
  c->SetDiscInt(id, "Update", 1);
  if (fetched_match_) c->SetDiscString(id, kChosenMatchField, *fetched_match_);
  context().Send(kMsgReloadTitles);
  QApplication::restoreOverrideCursor();
}

}  // namespace tunebay::dialogs
