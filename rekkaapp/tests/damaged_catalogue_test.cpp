// A damaged catalogue in the browser: an imported catalogue cut short, or
// with a directory sector of garbage, opens read-only with the bar above
// the page view; the tree and the pages show what can be read; edits are
// refused and nothing is written into the file; the repaired copy opens
// clean and rekkatool check finds it sound.
#include <sys/stat.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <fstream>
#include <iterator>

#include "platform/com/tests/file_state.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/frame/damaged_bar.h"
#include "rekkaapp/frame/main_frame.h"
#include "rekkaapp/properties/disc_prop_sheet.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tests/private_runtime_dir.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/tree/content_tree_model.h"
#include "rekkaapp/view/content_view.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;
using vantrel::com::Ref;

using vantrel::testing::FileState;
using vantrel::testing::StateOf;

void CutTo90Percent(std::string* bytes) { bytes->resize(bytes->size() * 9 / 10); }

// A sector of garbage a quarter into the directory (one run in the compact
// layout an import leaves).
void GarbleDirectorySector(std::string* bytes) {
  uint32_t first = 0;
  for (int i = 3; i >= 0; --i) first = (first << 8) | static_cast<uint8_t>((*bytes)[48 + static_cast<size_t>(i)]);
  const size_t at = (first + 1 + 16) * size_t{512};
  for (size_t i = 0; i < 512; ++i) (*bytes)[at + i] = static_cast<char>(0xA5 ^ (i * 7));
}

struct Damage {
  const char* name;
  void (*apply)(std::string*);
};

class DamagedCatalogueTest : public BrowserTest, public ::testing::WithParamInterface<Damage> {
 protected:
  // Its large imports hold the catalogue mutex for seconds: a mutex of its
  // own, so that the tests running beside it are not held up.
  testing::PrivateRuntimeDir runtime_;

  // A catalogue made as a person makes one: CDDB disc files imported with
  // rekkatool, then damaged.
  std::string ImportedAndDamaged() {
    const std::string sound = PathOf("sound.rkc");
    auto made = vantrel::testing::RunProcess({VANTREL_PYTHON, MAKE_CATALOGUE, REKKATOOL_PATH, sound, "3000"});
    EXPECT_EQ(made.exit_code, 0) << made.output;
    std::string bytes = StateOf(sound).bytes;
    GetParam().apply(&bytes);
    const std::string damaged = PathOf("damaged.rkc");
    std::ofstream(damaged, std::ios::binary) << bytes;
    return damaged;
  }
  // The discs rekkatool check reads, from its JSON.
  static int CheckedDiscs(const std::string& path, int* exit_code) {
    auto r = vantrel::testing::RunProcess({REKKATOOL_PATH, "check", path, "--json"});
    *exit_code = r.exit_code;
    const size_t at = r.output.find("\"discs\": ");
    return at == std::string::npos ? -1 : std::atoi(r.output.c_str() + at + 9);
  }
  // Waits for the page view to show a page that is not empty.
  static QString PageText(CMainFrame* frame) {
    WaitFor([&] { return frame->view()->GetBrowser()->toPlainText().contains("discs"); });
    return frame->view()->GetBrowser()->toPlainText();
  }
  static int DiscsUnder(ContentTreeModel* m, const QModelIndex& group) {
    if (m->canFetchMore(group)) m->fetchMore(group);
    int discs = 0;
    for (int row = 0; row < m->rowCount(group); ++row) {
      const QModelIndex value = m->index(row, 0, group);
      if (m->canFetchMore(value)) m->fetchMore(value);
      discs += m->rowCount(value);
    }
    return discs;
  }

  CBrowserDoc doc_;
};

TEST_P(DamagedCatalogueTest, OpensReadOnlyWithTheBarAndTheRepairedCopyIsSound) {
  const std::string damaged = ImportedAndDamaged();
  int status = 0;
  const int readable = CheckedDiscs(damaged, &status);
  ASSERT_EQ(status, 1) << "check finds the damage";
  ASSERT_GT(readable, 0);
  ASSERT_LT(readable, 3000);
  const FileState before = StateOf(damaged);

  CMainFrame frame(&doc_);
  frame.show();
  frame.ShowContentBand(true);
  ASSERT_TRUE(doc_.OpenDocument(damaged, false));
  EXPECT_TRUE(messages_.empty());
  EXPECT_TRUE(doc_.read_only());
  CDamagedBar* bar = frame.damaged_bar();
  EXPECT_TRUE(bar->isVisible());
  EXPECT_EQ(bar->save_button()->text(), "Save Repaired Copy...");
  EXPECT_TRUE(bar->label()->text().contains(QStringLiteral("damaged and was opened read-only")));
  EXPECT_TRUE(bar->label()->text().contains(QStringLiteral("%1 discs can be read").arg(readable)));
  EXPECT_GE(frame.view()->geometry().top(), bar->geometry().bottom());

  // What can be read is shown: the start page counts it, the tree lists it.
  EXPECT_TRUE(PageText(&frame).contains(QStringLiteral("%1 discs").arg(readable)));
  ContentTreeModel* tree = frame.tree()->tree_model();
  ASSERT_EQ(tree->rowCount({}), 3);
  EXPECT_EQ(DiscsUnder(tree, tree->index(1, 0, {})), readable);  // by category: every disc has one

  // Every edit is refused, with the reason; nothing reaches the file.
  EXPECT_FALSE(frame.action("Import")->isEnabled());
  EXPECT_FALSE(frame.action("Delete")->isEnabled());
  EXPECT_FALSE(frame.action("AddEntry")->isEnabled());
  std::vector<uint32_t> keys(1);
  uint32_t total = 0;
  ASSERT_EQ(doc_.database()->EnumKeys(kRecordKindDisc, 1, keys.data(), &total), S_OK);
  EXPECT_EQ(total, static_cast<uint32_t>(readable));
  messages_.clear();
  EXPECT_FALSE(doc_.DeleteDisc(keys[0]));
  EXPECT_EQ(messages_, std::vector<std::string>{ReadOnlyRefusal()});
  Ref<ICatalogueRecord> record;
  ASSERT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, keys[0], 0, record.Put()), S_OK);
  {
    CDiscPropSheet sheet(&doc_, record.Get(), keys[0], -1, 0);
    EXPECT_FALSE(sheet.GetButtons()->button(QDialogButtonBox::Ok)->isEnabled());
    PutText(record.Get(), "Title", "Edited");
    messages_.clear();
    EXPECT_FALSE(sheet.Save());
    EXPECT_EQ(messages_, std::vector<std::string>{ReadOnlyRefusal()});
  }
  EXPECT_TRUE(FAILED(record->Save()));
  // The disc's own page is made from the read-only file too.
  frame.view()->ShowDisc(keys[0]);
  EXPECT_TRUE(WaitFor([&] { return frame.view()->CanShowProperties() &&
                                   !frame.view()->GetBrowser()->toPlainText().isEmpty(); }));
  EXPECT_FALSE(frame.view()->GetBrowser()->toPlainText().contains("Edited"));
  EXPECT_EQ(StateOf(damaged), before);

  // The repaired copy: never over the damaged file; else every disc that
  // can be read, and a summary of what was lost.
  messages_.clear();
  EXPECT_FALSE(bar->SaveRepairedCopyTo(QString::fromStdString(damaged)));
  ASSERT_EQ(messages_.size(), 1u);
  const std::string copy = PathOf("repaired.rkc");
  messages_.clear();
  ASSERT_TRUE(bar->SaveRepairedCopyTo(QString::fromStdString(copy)));
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_NE(messages_[0].find(std::to_string(readable) + " discs"), std::string::npos) << messages_[0];
  EXPECT_NE(messages_[0].find("Lost: "), std::string::npos) << messages_[0];
  EXPECT_EQ(StateOf(damaged), before);
  record.Reset();

  EXPECT_EQ(CheckedDiscs(copy, &status), readable);
  EXPECT_EQ(status, 0) << "the copy is sound";
  messages_.clear();
  ASSERT_TRUE(doc_.OpenDocument(copy, false));
  EXPECT_FALSE(doc_.read_only());
  EXPECT_FALSE(bar->isVisible());
  EXPECT_TRUE(frame.action("Import")->isEnabled());
  EXPECT_TRUE(messages_.empty());
  doc_.ClearContents();
  EXPECT_EQ(StateOf(damaged), before);
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedCatalogueTest,
                         ::testing::Values(Damage{"CutTo90Percent", CutTo90Percent},
                                           Damage{"DamagedDirectorySector", GarbleDirectorySector}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace rekkaapp
