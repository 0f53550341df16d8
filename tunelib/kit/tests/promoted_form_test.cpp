// The kit's controls stand in a form drawn in Designer (promoted widgets,
// made by the generated code with their parent alone).
#include <gtest/gtest.h>

#include <QTabWidget>

#include "tunelib/kit/skin/bkgnd_property_sheet.h"
#include "ui_promoted_form.h"

namespace {

class PromotedPage : public CBkgndPropertyPage {
 public:
  PromotedPage() { ui_.setupUi(this); }
  Ui::PromotedForm ui_;
};

TEST(PromotedForm, BuildsFromTheKitsControls) {
  CBkgndPropertySheet sheet("Options");
  auto* page = new PromotedPage;
  sheet.AddPage(page);
  sheet.show();
  EXPECT_EQ(sheet.GetTabControl()->tabText(0), "General");
  EXPECT_EQ(page->ui_.home->GetAddress(), "https://www.vantrel.example/");  // attached when shown
  EXPECT_EQ(page->ui_.autoStart->text(), "&Start playing automatically");
  EXPECT_FALSE(sheet.grab().isNull());
}

}  // namespace
