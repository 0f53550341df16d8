#include "rekkaapp/properties/track_general_page.h"

#include <QAbstractItemView>
#include <QEvent>

#include "rekkaapp/document/browser_doc.h"
#include "ui_track_general_page.h"

namespace rekkaapp {

CTrackGeneralPage::CTrackGeneralPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("General", context, parent), ui_(std::make_unique<Ui::TrackGeneralPage>()) {
  ui_->setupUi(this);
  ui_->artist->installEventFilter(this);
  ui_->artist->view()->installEventFilter(this);
}

CTrackGeneralPage::~CTrackGeneralPage() = default;

QString CTrackGeneralPage::LengthText(int32_t frames) {
  if (frames == 0) return QStringLiteral("N/A");
  return QString("%1:%2").arg(frames / 4500).arg((frames / 75) % 60, 2, 10, QChar('0'));
}

// The artist list is filled on the first drop-down, while still empty.
bool CTrackGeneralPage::eventFilter(QObject* watched, QEvent* event) {
  QComboBox* combo = ui_->artist;
  if ((watched == combo || watched == combo->view()) &&
      (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::Show) &&
      combo->count() == 0 && context().doc) {
    const QString text = combo->currentText();
    combo->addItems(context().doc->FillFromLookup("Artist"));
    combo->setCurrentText(text);
  }
  return CRecordPage::eventFilter(watched, event);
}

void CTrackGeneralPage::Load() {
  ui_->title->setText(Text(TrackName("Track")));
  QString artist = Text(TrackName("Artist"));
  if (artist.isEmpty()) artist = Text("Artist");
  ui_->artist->setCurrentText(artist);
  ui_->length->setText(LengthText(Int(TrackName("Time"), 0)));
  ui_->performer->setCurrentText(Text(TrackName("Performer")));
  ui_->author->setCurrentText(Text(TrackName("Author")));
  ui_->composer->setCurrentText(Text(TrackName("Composer")));
}

void CTrackGeneralPage::Store() {
  PutText(TrackName("Track"), ui_->title->text());
  const QString artist = ui_->artist->currentText();
  PutText(TrackName("Artist"), artist == Text("Artist") ? QString() : artist);
  PutText(TrackName("Performer"), ui_->performer->currentText());
  PutText(TrackName("Author"), ui_->author->currentText());
  PutText(TrackName("Composer"), ui_->composer->currentText());
}

}  // namespace rekkaapp
