// The content tree as an item model over the catalogue's lookup tables: one
// group per field ("By 'Artist'", "By 'Category'", "By 'Label'"), under it
// the field's distinct values, under each value its discs. Values and discs
// are read only when their parent is first expanded (fetchMore), once; the
// next Build starts afresh.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <QVector>
#include <cstdint>
#include <functional>
#include <memory>

#include "include/catalogue.h"
#include "platform/com/ref.h"
#include "rekkaapp/document/busy_gate.h"
#include "rekkaapp/tree/tree_node.h"

namespace rekkaapp {

class ContentTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  enum Role { kKindRole = Qt::UserRole + 1, kDiscRole, kImageRole };

  // Called at every item i with i % 100 == 49 of an expansion with the
  // progress text; true stops the expansion (the user pressed Escape).
  using Checkpoint = std::function<bool(const QString& progress)>;

  explicit ContentTreeModel(QObject* parent = nullptr);
  ~ContentTreeModel() override;

  // Deletes every item and makes the three groups from one GetLookup; an
  // empty tree when the lookup fails or db is null.
  void Build(ICatalogue* db);
  void Clear();

  void set_checkpoint(Checkpoint checkpoint) { checkpoint_ = std::move(checkpoint); }
  // Held while an expansion reads, since its checkpoints let events run.
  void set_busy_gate(BusyGate* gate) { busy_gate_ = gate; }
  // Pictures by TreeImage; group and value items use the open folder when
  // selected.
  void set_images(QVector<QIcon> images);
  void set_show_tooltips(bool show) { show_tooltips_ = show; }

  // A digest of the catalogue's three lookup tables (values and their
  // discs); 0 when they cannot be read. Build keeps the one it was made
  // from, so that a changed file can be told from a changed catalogue.
  static uint64_t LookupDigest(ICatalogue* db);
  uint64_t built_digest() const { return built_digest_; }
  // Every disc item shown reads its text again (titles saved elsewhere).
  void RetitleShownDiscs();

  // A saved disc: its items get their text again (only when changed).
  void RetitleDisc(uint32_t disc, bool changed);
  // A deleted disc: its items go; a value left empty loses its button.
  void RemoveDisc(uint32_t disc);

  TreeKind KindOf(const QModelIndex& index) const;
  bool IsDisc(const QModelIndex& index) const { return KindOf(index) == TreeKind::kDisc; }
  uint32_t DiscOf(const QModelIndex& index) const;
  // The child of parent with that text, invalid when none.
  QModelIndex ChildByText(const QModelIndex& parent, const QString& text) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;

 signals:
  void statusText(const QString& text);  // empty: back to the idle text

 private:
  TreeNode* NodeOf(const QModelIndex& index) const;
  QModelIndex IndexOf(TreeNode* node) const;
  void ExpandGroup(TreeNode* group, std::vector<std::unique_ptr<TreeNode>>* made);
  void ExpandValue(TreeNode* value, std::vector<std::unique_ptr<TreeNode>>* made);
  bool AbortRequested(int i, int count);
  void InsertChildren(TreeNode* parent, std::vector<std::unique_ptr<TreeNode>> made,
                      std::unique_ptr<TreeNode> last);
  void DropButton(TreeNode* node);
  template <class Visit>
  void ForEachShownDisc(TreeNode* node, uint32_t disc, Visit visit);
  QString DiscText(uint32_t disc, bool* failed) const;

  vantrel::com::Ref<ICatalogue> db_;
  std::unique_ptr<TreeNode> root_;
  Checkpoint checkpoint_;
  BusyGate* busy_gate_ = nullptr;
  uint64_t generation_ = 0;  // counts the times every item was deleted
  QVector<QIcon> images_;
  QIcon folder_icon_;
  bool show_tooltips_ = true;
  uint64_t built_digest_ = 0;
};

}  // namespace rekkaapp
