// CDamagedBar: the strip above the page view while a damaged catalogue is
// open read-only. It says so (how many discs can be read) and offers
// "Save Repaired Copy...": a new file name (never the damaged file itself),
// then every disc that can be read is written into a new catalogue there,
// with a progress window for large files and a summary of what was saved
// and what was lost.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;

namespace rekkaapp {

class CBrowserDoc;

class CDamagedBar : public QWidget {
  Q_OBJECT

 public:
  CDamagedBar(CBrowserDoc* doc, QWidget* parent = nullptr);

  // Shown while the document holds a read-only catalogue.
  void Update();
  QPushButton* save_button() const { return save_; }
  QLabel* label() const { return label_; }
  // The file name chooser of the button (a save dialog); tests replace it.
  void set_name_chooser(std::function<QString()> chooser) { choose_ = std::move(chooser); }
  // Writes the repaired copy to path and says what it holds; false when it
  // was not written (the reason shown).
  bool SaveRepairedCopyTo(const QString& path);

 signals:
  void heightChanged();

 private:
  QString ChooseName();
  void SaveRepairedCopy();

  CBrowserDoc* doc_;
  QLabel* label_;
  QPushButton* save_;
  std::function<QString()> choose_;
};

}  // namespace rekkaapp
