// CCoverPage ("Cover"): the disc's cover picture, the record's attachment
// "cover". Pictures are decoded and encoded by the picture library tuneres
// (entries 1 and 2), loaded for each use; what is stored is the library's
// encoding of the shown picture, never the chosen file's own bytes. A large
// picture comes from the library already scaled down, and the page shows
// every picture whole, fitted to its frame. The
// attachment is written (or deleted) when the page applies, whether or not
// the record is saved afterwards.
#pragma once

#include <QImage>
#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class CoverPage;
}

namespace rekkaapp {

class CCoverPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CCoverPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CCoverPage() override;

  // "&Load..." after the file dialog: shows the picture of path, or says
  // why it cannot. True when the picture changed.
  bool LoadFile(const QString& path);
  void Clear();
  const QImage& picture() const { return picture_; }
  bool changed() const { return changed_; }

 protected:
  void Load() override;
  void Store() override;

 private:
  void ChooseFile();
  void Show(const QImage& picture);

  std::unique_ptr<Ui::CoverPage> ui_;
  QImage picture_;
  bool changed_ = false;
};

}  // namespace rekkaapp
