// CCommentsPage ("Comments"): the disc's "UserComment", or in the track
// sheet the shown track's "UserComment%d".
#pragma once

#include <memory>

#include "rekkaapp/properties/record_page.h"

namespace Ui {
class CommentsPage;
}

namespace rekkaapp {

class CCommentsPage : public CRecordPage {
  Q_OBJECT

 public:
  explicit CCommentsPage(const SheetContext* context, QWidget* parent = nullptr);
  ~CCommentsPage() override;

 protected:
  void Load() override;
  void Store() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::string Field() const;

  std::unique_ptr<Ui::CommentsPage> ui_;
};

}  // namespace rekkaapp
