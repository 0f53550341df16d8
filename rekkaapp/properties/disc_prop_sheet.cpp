#include "rekkaapp/properties/disc_prop_sheet.h"

#include <QApplication>
#include <algorithm>
#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include "rekkaapp/app/user_message.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/document/record_fields.h"
#include "rekkaapp/properties/comments_page.h"
#include "rekkaapp/properties/cover_page.h"
#include "rekkaapp/properties/general_page.h"
#include "rekkaapp/properties/lyrics_page.h"
#include "rekkaapp/properties/misc_page.h"
#include "rekkaapp/properties/recording_page.h"
#include "rekkaapp/properties/track_general_page.h"

namespace rekkaapp {

namespace {

QString CaptionFor(int track, int track_count) {
  if (track < 0) return QStringLiteral("CD Properties");
  if (track_count > 0) return QString("Track Properties - %1 of %2").arg(track + 1).arg(track_count);
  return QStringLiteral("Track Properties");
}

// Room for the longest caption of the sheet in a window manager's title bar
// (bold as most draw it, its buttons beside it): the caption changes as the
// track sheet steps, and the window does not grow with it.
int CaptionWidth(const QWidget& sheet, int track, int track_count) {
  QFont font = sheet.font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  const QString longest = CaptionFor(track < 0 ? -1 : track_count - 1, track_count);
  // A quarter more for title fonts larger than the dialog's own.
  return metrics.horizontalAdvance(longest) * 5 / 4 + 8 * metrics.height();
}

// The reason a save failed, for the line below the message, where the
// storage code tells one a person can act on.
std::string SaveFailureReason(HRESULT hr, const std::string& path) {
  if (hr == STG_E_FILENOTFOUND || hr == STG_E_PATHNOTFOUND) {
    return "The catalogue " + path + " is no longer there (moved or deleted).";
  }
  if (hr == STG_E_MEDIUMFULL) return "The disk is full.";
  if (hr == STG_E_ACCESSDENIED) return "The catalogue " + path + " may not be written.";
  if (hr == STG_E_WRITEFAULT) return "The disk reported a write error.";
  return {};
}

}  // namespace

constexpr int kMostTracks = 9999;

int& CDiscPropSheet::RememberedPage(bool track_mode) {
  static int disc_page = 0;
  static int track_page = 0;
  return track_mode ? track_page : disc_page;
}

CDiscPropSheet::CDiscPropSheet(CBrowserDoc* doc, ICatalogueRecord* record, uint32_t disc,
                               int track, int track_count, QWidget* parent)
    : CBkgndPropertySheet(CaptionFor(track, track_count), parent, RememberedPage(track >= 0)),
      context_{doc, record, disc, track, track_count} {
  // The disc sheet's Recording page speaks for the record's own tracks. A
  // damaged count is held to what a disc can have.
  if (track < 0) context_.track_count = GetIntField(record, "TrackCount", 0);
  context_.track_count = std::min(context_.track_count, kMostTracks);
  setObjectName("discPropSheet");
  if (context_.track_mode()) {
    AddPage(new CTrackGeneralPage(&context_));
    AddPage(new CRecordingPage(&context_));
    AddPage(new CCommentsPage(&context_));
    AddPage(new CLyricsPage(&context_));
    previous_ = AddLeftButton("<<");
    next_ = AddLeftButton(">>");
    previous_->setObjectName("previousTrack");
    next_->setObjectName("nextTrack");
    connect(previous_, &QPushButton::clicked, this, [this] { StepTrack(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { StepTrack(+1); });
    UpdateStepButtons();
  } else {
    AddPage(new CGeneralPage(&context_));
    AddPage(new CRecordingPage(&context_));
    AddPage(new CCommentsPage(&context_));
    AddPage(new CCoverPage(&context_));
    AddPage(new CMiscPage(&context_));
    tracks_ = AddLeftButton("&Tracks...");
    tracks_->setObjectName("tracks");
    connect(tracks_, &QPushButton::clicked, this, &CDiscPropSheet::ShowTracks);
  }
  ShowApplyButton(false);
  if (read_only()) {
    // A damaged catalogue is shown, not changed.
    QPushButton* ok = GetButtons()->button(QDialogButtonBox::Ok);
    ok->setEnabled(false);
    ok->setToolTip(QString::fromStdString(ReadOnlyRefusal()));
  }
  // Every page's tab and the whole caption in sight.
  setMinimumWidth(std::max(GetTabControl()->tabBar()->sizeHint().width() + 40,
                           CaptionWidth(*this, track, context_.track_count)));
  artist_ = QString::fromStdString(GetStringField(record, "Artist", "dummy"));
  title_ = QString::fromStdString(GetStringField(record, "Title", "dummy"));
}

CDiscPropSheet::~CDiscPropSheet() { RememberedPage(context_.track_mode()) = GetActiveIndex(); }

QPushButton* CDiscPropSheet::AddLeftButton(const QString& text) {
  // A row of its own at the left end of the button row, each button the
  // size of OK, after Cancel in the tab order.
  if (!left_buttons_) {
    auto* column = static_cast<QBoxLayout*>(layout());
    left_buttons_ = new QHBoxLayout;
    left_buttons_->setSpacing(7);
    column->removeWidget(GetButtons());
    auto* row = new QHBoxLayout;
    row->addLayout(left_buttons_);
    row->addWidget(GetButtons(), 1);
    column->addLayout(row);
  }
  auto* button = new QPushButton(text, this);
  button->setAutoDefault(false);
  button->setMinimumSize(GetButtons()->button(QDialogButtonBox::Ok)->sizeHint());
  QWidget* before = left_buttons_->count() > 0
                        ? left_buttons_->itemAt(left_buttons_->count() - 1)->widget()
                        : GetButtons()->button(QDialogButtonBox::Cancel);
  left_buttons_->addWidget(button);
  setTabOrder(before, button);
  return button;
}

CRecordPage* CDiscPropSheet::page(int index) const {
  return static_cast<CRecordPage*>(GetPage(index));
}

bool CDiscPropSheet::ApplyPages() {
  CRecordPage* shown = page(GetActiveIndex());
  if (shown && !shown->Validate()) return false;
  for (int i = 0; i < GetPageCount(); ++i) {
    if (!page(i)->Validate()) {
      SetActivePage(i);
      return false;
    }
  }
  for (int i = 0; i < GetPageCount(); ++i) page(i)->Apply();
  return true;
}

bool CDiscPropSheet::read_only() const { return context_.doc && context_.doc->read_only(); }

// Saved before it closes: when the save fails the sheet stays open with
// everything typed, to be tried again or cancelled.
void CDiscPropSheet::accept() {
  if (read_only()) {
    ShowMessage(ReadOnlyRefusal(), MessageKind::kWarning);
    return;
  }
  if (ApplyPages() && Save()) QDialog::accept();
}

bool CDiscPropSheet::Save() {
  if (!context_.record) return false;
  if (read_only()) {
    ShowMessage(ReadOnlyRefusal(), MessageKind::kWarning);
    return false;
  }
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const HRESULT hr = context_.record->Save();
  if (FAILED(hr)) {
    QApplication::restoreOverrideCursor();
    const std::string reason = SaveFailureReason(hr, context_.doc ? context_.doc->path() : "");
    ShowMessage("There was an error saving the database entry." +
                (reason.empty() ? std::string() : "\n" + reason), MessageKind::kError);
    return false;
  }
  if (context_.doc) context_.doc->NoteOwnWrite();
  const QString artist = QString::fromStdString(GetStringField(context_.record, "Artist", "dummy"));
  const QString title = QString::fromStdString(GetStringField(context_.record, "Title", "dummy"));
  const bool changed = artist != artist_ || title != title_;
  artist_ = artist;
  title_ = title;
  if (saved_) saved_(context_.disc, changed);
  QApplication::restoreOverrideCursor();
  return true;
}

void CDiscPropSheet::ShowTracks() {
  // Read only: only looking, nothing to apply.
  if (read_only() || (ApplyPages() && Save())) done(kTracksResult);
}

void CDiscPropSheet::StepTrack(int delta) {
  if (!read_only() && !ApplyPages()) return;
  const int to = context_.track + delta;
  if (to < 0 || to > context_.track_count - 1) return;
  if (!read_only() && !Save()) return;
  context_.track = to;
  UpdateCaption();
  for (int i = 0; i < GetPageCount(); ++i) {
    if (page(i)->loaded()) page(i)->Reload();
  }
  QWidget* focus = QApplication::focusWidget();
  UpdateStepButtons();
  if (focus && !focus->isEnabled()) focusNextChild();
}

void CDiscPropSheet::UpdateCaption() {
  setWindowTitle(CaptionFor(context_.track, context_.track_count));
}

void CDiscPropSheet::UpdateStepButtons() {
  previous_->setEnabled(context_.track > 0);
  next_->setEnabled(context_.track < context_.track_count - 1);
}

void RunPropertySheets(CBrowserDoc* doc, ICatalogueRecord* record, uint32_t disc, int track,
                       QWidget* parent, const CDiscPropSheet::SavedHandler& saved) {
  if (track < 0) {
    int result;
    {
      CDiscPropSheet sheet(doc, record, disc, -1, 0, parent);
      sheet.set_saved_handler(saved);
      result = sheet.exec();
    }
    if (result != CDiscPropSheet::kTracksResult) return;
    track = 0;
  }
  CDiscPropSheet sheet(doc, record, disc, track, GetIntField(record, "TrackCount", -1), parent);
  sheet.set_saved_handler(saved);
  sheet.exec();
}

}  // namespace rekkaapp
