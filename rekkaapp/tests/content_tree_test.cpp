// The content tree model against real catalogues made through the
// catalogue's component interfaces.
#include <QSignalSpy>

#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/document/browser_doc.h"
#include "rekkaapp/tests/browser_fixture.h"
#include "rekkaapp/tree/content_tree.h"
#include "rekkaapp/tree/content_tree_model.h"

namespace rekkaapp {
namespace {

using testing::BrowserTest;
using vantrel::com::Ref;
using testing::Disc;

class ContentTreeTest : public BrowserTest {
 protected:
  void Open(const std::vector<Disc>& discs) {
    ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("tree.rkc", discs), false));
    model_.Build(doc_.database());
  }
  QStringList Children(const QModelIndex& parent) {
    if (model_.canFetchMore(parent)) model_.fetchMore(parent);
    QStringList texts;
    for (int row = 0; row < model_.rowCount(parent); ++row) {
      texts << model_.index(row, 0, parent).data().toString();
    }
    return texts;
  }
  QModelIndex Child(const QModelIndex& parent, const QString& text) {
    if (model_.canFetchMore(parent)) model_.fetchMore(parent);
    return model_.ChildByText(parent, text);
  }
  QModelIndex Group(const char* field) {
    return model_.ChildByText({}, QStringLiteral("By '%1'").arg(field));
  }

  CBrowserDoc doc_;
  // No QAbstractItemModelTester: it fetches children from inside its own
  // rowsInserted handler, which any model that fills itself in fetchMore
  // answers with a nested insertion that the tester then reports.
  ContentTreeModel model_;
};

TEST_F(ContentTreeTest, GroupsValuesAndDiscsInSortedOrderReadOnExpansion) {
  Open({{0x0a000001, "beta band", "Second", "rock"},
        {0x0a000002, "Alpha", "First", "jazz"},
        {0x0a000003, "Alpha", "Again", "rock"},
        {0x0a000004, "", "No artist", "rock"}});
  EXPECT_EQ(Children({}), (QStringList{"By 'Artist'", "By 'Category'", "By 'Label'"}));
  // Nothing below the first level is made before it is opened.
  EXPECT_EQ(model_.rowCount(Group("Artist")), 0);
  EXPECT_TRUE(model_.hasChildren(Group("Artist")));
  EXPECT_EQ(Children(Group("Artist")), (QStringList{"[not entered]", "Alpha", "beta band"}));
  EXPECT_EQ(Children(Child(Group("Artist"), "Alpha")), (QStringList{"Alpha : Again", "Alpha : First"}));
  EXPECT_EQ(Children(Child(Group("Artist"), "[not entered]")), QStringList{"Unknown Artist : No artist"});
  EXPECT_EQ(Children(Group("Category")), (QStringList{"jazz", "rock"}));
  EXPECT_EQ(Children(Group("Label")), QStringList{"[not entered]"});

  QModelIndex disc = Child(Child(Group("Artist"), "Alpha"), "Alpha : First");
  EXPECT_TRUE(model_.IsDisc(disc));
  EXPECT_EQ(model_.DiscOf(disc), 0x0a000002u);
  EXPECT_FALSE(model_.hasChildren(disc));
  EXPECT_EQ(disc.data(ContentTreeModel::kImageRole).toInt(), kImageDisc);
  EXPECT_FALSE(model_.IsDisc(Group("Artist")));
}

TEST_F(ContentTreeTest, EmptyCatalogueGivesThreeGroupsThatLoseTheirButtonWhenOpened) {
  Open({});
  ASSERT_EQ(model_.rowCount({}), 3);
  for (const char* field : {"Artist", "Category", "Label"}) {
    EXPECT_TRUE(model_.hasChildren(Group(field)));
    EXPECT_TRUE(Children(Group(field)).isEmpty());
    EXPECT_FALSE(model_.hasChildren(Group(field)));
  }
}

TEST_F(ContentTreeTest, UnnamedDiscsHiddenOrShownByTheSetting) {
  const std::vector<Disc> discs = {{0x0b000001, "Unknown Artist ", "", "rock"},
                                   {0x0b000002, "Unknown Artist", "Live", "rock"},
                                   {0x0b000003, "", "", "rock"},
                                   {0x0b000004, " artist", "Title ", "rock"},
                                   {0x0b000005, "Named", " Spaced ", "rock"}};
  Open(discs);
  EXPECT_EQ(Children(Child(Group("Category"), "rock")),
            (QStringList{"Named : Spaced", "Unknown Artist : Live"}));

  WriteProfileInt("Settings", "HideUnnamedItems", 0);
  model_.Build(doc_.database());
  EXPECT_EQ(Children(Child(Group("Category"), "rock")),
            (QStringList{" artist : Title ", "Named :  Spaced ", "Unknown Artist  : Unknown CD",
                         "Unknown Artist : Live", "Unknown Artist : Unknown CD"}));
}

TEST_F(ContentTreeTest, LongExpansionReportsProgressAndStopsOnEscape) {
  std::vector<Disc> discs;
  for (uint32_t i = 0; i < 250; ++i) {
    discs.push_back({0x0c000001 + (i << 12), "Many", "Disc " + std::to_string(1000 + i), "rock"});
  }
  Open(discs);
  QStringList progress;
  model_.set_checkpoint([&](const QString& text) {
    progress << text;
    return false;
  });
  EXPECT_EQ(Children(Child(Group("Artist"), "Many")).size(), 250);
  EXPECT_EQ(progress, (QStringList{"Expanging items - 19 % done. Press ESC to abort",
                                   "Expanging items - 59 % done. Press ESC to abort",
                                   "Expanging items - 99 % done. Press ESC to abort"}));

  // Escape before item 49: the first 49 discs, then "aborted by user" last.
  model_.set_checkpoint([](const QString&) { return true; });
  model_.Build(doc_.database());
  QStringList cut = Children(Child(Group("Category"), "rock"));
  ASSERT_EQ(cut.size(), 50);
  EXPECT_EQ(cut.last(), "aborted by user");
  EXPECT_EQ(model_.index(49, 0, Child(Group("Category"), "rock")).data(ContentTreeModel::kImageRole),
            kImageNote);
}

TEST_F(ContentTreeTest, RemovingTheOnlyDiscOfAValueDropsItsButtonAndRetitleReadsTheRecord) {
  Open({{0x0d000001, "Solo", "Only", "rock"}, {0x0d000002, "Pair", "One", "rock"}});
  QModelIndex solo = Child(Group("Artist"), "Solo");
  ASSERT_EQ(Children(solo), QStringList{"Solo : Only"});
  Children(Child(Group("Category"), "rock"));
  ASSERT_TRUE(doc_.DeleteDisc(0x0d000001));
  model_.RemoveDisc(0x0d000001);
  EXPECT_EQ(model_.rowCount(solo), 0);
  EXPECT_FALSE(model_.hasChildren(solo));
  EXPECT_EQ(Children(Child(Group("Category"), "rock")), QStringList{"Pair : One"});

  Ref<ICatalogueRecord> record;
  ASSERT_EQ(doc_.database()->OpenRecord(kRecordKindDisc, 0x0d000002, 0, record.Put()), S_OK);
  PutText(record.Get(), "Title", "Renamed");
  ASSERT_EQ(record->Save(), S_OK);
  model_.RetitleDisc(0x0d000002, false);
  EXPECT_EQ(Children(Child(Group("Category"), "rock")), QStringList{"Pair : One"});
  model_.RetitleDisc(0x0d000002, true);
  EXPECT_EQ(Children(Child(Group("Category"), "rock")), QStringList{"Pair : Renamed"});
}

TEST_F(ContentTreeTest, DeletedRecordShowsErrorReadingEntry) {
  Open({{0x0e000001, "Gone", "Soon", "rock"}});
  QModelIndex gone = Child(Group("Artist"), "Gone");
  // Another client deletes the record after the lookup was read.
  Ref<ICatalogue> other = NewDatabase();
  std::u16string path = vantrel::text::Utf8ToUtf16(doc_.path());
  ASSERT_EQ(other->Open(path.c_str(), 0), S_OK);
  ASSERT_EQ(other->DeleteRecord(kRecordKindDisc, 0x0e000001), S_OK);
  EXPECT_EQ(Children(gone), QStringList{"Error reading entry"});
  EXPECT_EQ(model_.index(0, 0, gone).data(ContentTreeModel::kImageRole).toInt(), kImageNote);
}

// The window over the model: a disc saved by another process appears after
// the watch notices the change, and what was open stays open.
TEST_F(ContentTreeTest, DiscAddedByAnotherProcessAppearsAndOpenItemsStayOpen) {
  ASSERT_TRUE(doc_.OpenDocument(MakeCatalogue("shared.rkc", {{0x0f000001, "Kept", "Open", "rock"}}), false));
  doc_.watch()->set_interval_ms(50);
  CContentTree tree(&doc_);
  QObject::connect(&doc_, &CBrowserDoc::changedOutside, &tree, &CContentTree::CatalogueChanged);
  tree.show();
  tree.Build();
  ContentTreeModel* m = tree.tree_model();
  QModelIndex artists = m->ChildByText({}, "By 'Artist'");
  tree.expand(artists);
  if (m->canFetchMore(artists)) m->fetchMore(artists);
  tree.expand(m->ChildByText(artists, "Kept"));
  ASSERT_TRUE(tree.isExpanded(m->ChildByText(artists, "Kept")));

  auto put = [&](const char* id, const char* field, const char* value) {
    auto r = vantrel::testing::RunProcess({REKKATOOL_PATH, "put", doc_.path(), id, field, value});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  };
  put("0f000002", "Artist", "Arrived");
  put("0f000002", "Title", "Later");
  // The reopened items fetch their children as the view lays them out, which
  // a loaded machine may do a few events after the new artist appears.
  QModelIndex artists_after, kept;
  ASSERT_TRUE(WaitFor([&] {
    artists_after = m->ChildByText({}, "By 'Artist'");
    kept = m->ChildByText(artists_after, "Kept");
    return m->ChildByText(artists_after, "Arrived").isValid() &&
           m->index(0, 0, kept).data().toString() == "Kept : Open";
  }));
  EXPECT_TRUE(tree.isExpanded(artists_after));
  EXPECT_TRUE(tree.isExpanded(kept));

  // A new title changes no lookup table: the item shown is retitled in place.
  QSignalSpy reset(m, &QAbstractItemModel::modelReset);
  put("0f000001", "Title", "Renamed");
  ASSERT_TRUE(WaitFor([&] { return m->index(0, 0, kept).data().toString() == "Kept : Renamed"; }));
  EXPECT_EQ(reset.count(), 0);
  EXPECT_TRUE(tree.isExpanded(kept));
}

}  // namespace
}  // namespace rekkaapp
