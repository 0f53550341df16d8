// CCollisionDlg: asks what to do with a disc record that exists already:
// "&Update", "&Skip" or "&Abort", and whether the answer holds for every
// further record of the operation ("A&pply to all items"). "&Abort" is the
// cancel button: Escape and closing the window answer Abort.
#pragma once

#include <QDialog>
#include <cstdint>

class QCheckBox;
class QLabel;

class CCollisionDlg : public QDialog {
  Q_OBJECT

 public:
  // Dialog results besides Rejected.
  enum Choice { kUpdate = 1, kSkip = 2, kAbort = 3 };

  CCollisionDlg(const QString& message, QWidget* parent = nullptr);

  bool apply_to_all() const;
  QLabel* message() const { return message_; }
  QCheckBox* apply_box() const { return apply_; }

  // The question for a record: "Record %08lx already exists.\nTags:..."
  static QString MessageFor(uint32_t disc, const QString& artist, const QString& title);

  void reject() override;

 private:
  QLabel* message_;
  QCheckBox* apply_;
};
