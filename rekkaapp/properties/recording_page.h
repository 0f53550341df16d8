// CRecordingPage ("Recording"): studio, producer, engineer, date, tour and
// the live, mono and instrumental marks. In the disc sheet the texts and
// marks stand for every track (a text shown only when all tracks agree, a
// mark in the third state when they differ; an empty text and the third
// state leave the tracks as they are) and the disc's single, compilation
// and soundtrack marks are shown too. In the track sheet the page edits the
// shown track's own fields.
#pragma once

#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class RecordingPage;
}
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace rekkaapp {

class CRecordingPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CRecordingPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CRecordingPage() override;

 protected:
  void Load() override;
  void Store() override;

 private:
  struct TextField {
    const char* base;
    QWidget* widget;  // QComboBox or QLineEdit
  };
  struct MarkField {
    const char* base;
    QCheckBox* box;
  };
  std::vector<TextField> Texts() const;
  std::vector<MarkField> Marks() const;
  static QString WidgetText(QWidget* widget);
  static void SetWidgetText(QWidget* widget, const QString& text);

  std::unique_ptr<Ui::RecordingPage> ui_;
};

}  // namespace rekkaapp
