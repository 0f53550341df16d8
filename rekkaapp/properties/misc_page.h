// CMiscPage ("Status"): the disc id and the drive's media id, read only.
#pragma once

#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class MiscPage;
}

namespace rekkaapp {

class CMiscPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CMiscPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CMiscPage() override;

 protected:
  void Load() override;
  void Store() override {}

 private:
  std::unique_ptr<Ui::MiscPage> ui_;
};

}  // namespace rekkaapp
