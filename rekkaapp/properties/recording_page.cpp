#include "rekkaapp/properties/recording_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include "ui_recording_page.h"

namespace rekkaapp {

CRecordingPage::CRecordingPage(const SheetContext* context, QWidget* parent)
    : CRecordPage("Recording", context, parent), ui_(std::make_unique<Ui::RecordingPage>()) {
  ui_->setupUi(this);
  if (context->track_mode()) {
    for (QCheckBox* box : {ui_->single, ui_->instrumental, ui_->compilation, ui_->soundtrack}) {
      box->hide();
    }
  }
}

CRecordingPage::~CRecordingPage() = default;

std::vector<CRecordingPage::TextField> CRecordingPage::Texts() const {
  return {{"Studio", ui_->studio},
          {"Producer", ui_->producer},
          {"Engineer", ui_->engineer},
          {"RecordingDate", ui_->recordingDate},
          {"Tour", ui_->tour}};
}

std::vector<CRecordingPage::MarkField> CRecordingPage::Marks() const {
  std::vector<MarkField> marks = {{"Live", ui_->live}, {"Mono", ui_->mono}};
  if (!context().track_mode()) marks.push_back({"Instrumental", ui_->instrumental});
  return marks;
}

QString CRecordingPage::WidgetText(QWidget* widget) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->currentText();
  return static_cast<QLineEdit*>(widget)->text();
}

void CRecordingPage::SetWidgetText(QWidget* widget, const QString& text) {
  if (auto* combo = qobject_cast<QComboBox*>(widget)) {
    combo->setCurrentText(text);
  } else {
    static_cast<QLineEdit*>(widget)->setText(text);
  }
}

void CRecordingPage::Load() {
  const int tracks = context().track_count;
  if (context().track_mode()) {
    for (const TextField& f : Texts()) SetWidgetText(f.widget, Text(TrackName(f.base)));
    for (const MarkField& m : Marks()) {
      const std::string own = TrackName(m.base);
      m.box->setTristate(false);
      m.box->setChecked((Has(own) ? Int(own, 0) : Int(m.base, 0)) != 0);
    }
    return;
  }
  for (const TextField& f : Texts()) {
    // Shown only when every track has the same value.
    QString shown;
    if (tracks > 0) {
      shown = Text(std::string(f.base) + "1");
      for (int n = 2; n <= tracks && !shown.isEmpty(); ++n) {
        if (Text(f.base + std::to_string(n)) != shown) shown.clear();
      }
    }
    SetWidgetText(f.widget, shown);
  }
  for (const MarkField& m : Marks()) {
    bool seen_set = false;
    bool seen_clear = false;
    for (int n = 1; n <= tracks && !(seen_set && seen_clear); ++n) {
      (Int(m.base + std::to_string(n), 0) != 0 ? seen_set : seen_clear) = true;
    }
    const bool mixed = seen_set && seen_clear;
    m.box->setTristate(mixed);
    m.box->setCheckState(mixed ? Qt::PartiallyChecked : seen_set ? Qt::Checked : Qt::Unchecked);
  }
  ui_->single->setChecked(Int("Single", 0) != 0);
  ui_->compilation->setChecked(Int("Compilation", 0) != 0);
  ui_->soundtrack->setChecked(Int("Soundtrack", 0) != 0);
}

void CRecordingPage::Store() {
  if (context().track_mode()) {
    for (const TextField& f : Texts()) PutText(TrackName(f.base), WidgetText(f.widget));
    // A track without its own mark showed the disc's.
    for (const MarkField& m : Marks()) {
      PutInt(TrackName(m.base), m.box->isChecked() ? 1 : 0, Int(m.base, 0));
    }
    return;
  }
  const int tracks = context().track_count;
  for (const TextField& f : Texts()) {
    const QString text = WidgetText(f.widget);
    if (text.isEmpty()) continue;  // the tracks keep their own values
    for (int n = 1; n <= tracks; ++n) PutText(f.base + std::to_string(n), text);
  }
  for (const MarkField& m : Marks()) {
    if (m.box->checkState() == Qt::PartiallyChecked) continue;
    for (int n = 1; n <= tracks; ++n) PutInt(m.base + std::to_string(n), m.box->isChecked() ? 1 : 0);
  }
  PutInt("Single", ui_->single->isChecked() ? 1 : 0);
  PutInt("Compilation", ui_->compilation->isChecked() ? 1 : 0);
  PutInt("Soundtrack", ui_->soundtrack->isChecked() ? 1 : 0);
}

}  // namespace rekkaapp
