// CGeneralPage ("General"): the disc's artist, various-artists mark, title,
// category, label, catalogue number and release date.
#pragma once

#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class GeneralPage;
}

namespace rekkaapp {

class CGeneralPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CGeneralPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CGeneralPage() override;

 protected:
  void Load() override;
  bool CheckValues() override;
  void Store() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void VariousClicked(bool on);
  QString ShownArtist() const;

  std::unique_ptr<Ui::GeneralPage> ui_;
  bool various_loaded_ = false;
};

}  // namespace rekkaapp
