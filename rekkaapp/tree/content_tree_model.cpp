/*
 * Builds the browsing tree in two lazy steps: Build reads the lookup tables and makes one group
 * per field, and fetchMore later turns a group into its values and a value into its discs. Each
 * step moves the stored ids out of the node it expands, so a node is filled once and then only
 * changed by retitling or removal. Expansion may let events run through the checkpoint, so a
 * generation counter tells whether the tree was replaced meanwhile. Indexes carry raw node
 * pointers, which is why every change to the nodes is wrapped in the matching begin and end calls.
 */
#include "rekkaapp/tree/content_tree_model.h"

#include <algorithm>

#include "platform/com/task_memory.h"
#include "platform/text/utf.h"
#include "rekkaapp/app/browser_settings.h"
#include "rekkaapp/document/record_fields.h"

namespace rekkaapp {

namespace {

using vantrel::com::Ref;

// The position here is the index into FieldLookups and the order of hashing; the order on screen
// comes from SortByText. kFieldCount must follow the length.
const char* const kFields[] = {"Artist", "Category", "Label"};
constexpr int kFieldCount = 3;

std::unique_ptr<TreeNode> NewNode(TreeKind kind, const QString& text) {
  auto node = std::make_unique<TreeNode>();
  node->kind = kind;
  node->text = text;
  return node;
}

// A value never entered gets its own text, distinct from one that cannot be turned into text.
QString ValueText(const VARIANT& value) {
  if (value.vt == VT_EMPTY) return QStringLiteral("[not entered]");
  std::string text;
  if (!LookupValueText(value, &text)) return QStringLiteral("[?]");
  return QString::fromStdString(text);
}

// True for an empty text or either word in any case, e.g. "ARTIST" or "unknown artist". Blanks are
// not stripped here, so the caller trims first.
bool IsPlaceholder(const QString& text, const char* word, const char* unknown) {
  return text.isEmpty() || text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0 ||
         text.compare(QLatin1String(unknown), Qt::CaseInsensitive) == 0;
}

// An empty artist with the title "Low Tide" gives "Unknown Artist : Low Tide".
QString JoinDiscText(const QString& artist, const QString& title) {
  return (artist.isEmpty() ? QStringLiteral("Unknown Artist") : artist) + QStringLiteral(" : ") +
         (title.isEmpty() ? QStringLiteral("Unknown CD") : title);
}

// FNV-1a over a lookup result. Rewriting a record may change the order in
// which the tables list values and discs, so the order is left out: each
// value with its sorted discs gives one number, and those are sorted.
class Digest {
 public:
  void AddLookup(uint32_t count, const VARIANT* values, uint32_t* const* lists) {
    std::vector<uint64_t> entries;
    entries.reserve(count);
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i) {
      uint64_t entry = kBasis;
      std::string text;
      LookupValueText(values[i], &text);
      // With the type in the hash, an empty value and an empty string count as different.
      Add(&entry, &values[i].vt, sizeof values[i].vt);
      // The extra byte is the closing zero, which marks where the text ends and the disc numbers
      // begin.
      Add(&entry, text.data(), text.size() + 1);
      ids.clear();
      // Each list ends with a 0; a missing list counts as one without discs.
      for (const uint32_t* id = lists ? lists[i] : nullptr; id && *id; ++id) ids.push_back(*id);
      std::sort(ids.begin(), ids.end());
      Add(&entry, ids.data(), ids.size() * sizeof(uint32_t));
      entries.push_back(entry);
    }
    std::sort(entries.begin(), entries.end());
    // The count goes in first, so the entries of one field cannot run into those of the next.
    Add(&value_, &count, sizeof count);
    Add(&value_, entries.data(), entries.size() * sizeof(uint64_t));
  }
  uint64_t value() const { return value_; }

 private:
  // The standard 64-bit FNV offset basis; the multiplier below is the FNV prime. Unsigned overflow
  // wraps, as the algorithm wants.
  static constexpr uint64_t kBasis = 14695981039346656037ull;
  static void Add(uint64_t* hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) *hash = (*hash ^ bytes[i]) * 1099511628211ull;
  }
  uint64_t value_ = kBasis;
};

// The lookup tables of the three fields, read with one GetLookup; what is
// not taken is given back when this goes.
class FieldLookups {
 public:
  // After a failure the fields stay null, so Digest and Take may only be called when this
  // succeeded.
  HRESULT Read(ICatalogue* db) {
    std::u16string names[kFieldCount];
    // These point into `names`, which must stay alive and unchanged until GetLookup returns.
    const OLECHAR* name_ptrs[kFieldCount];
    for (int i = 0; i < kFieldCount; ++i) {
      names[i] = vantrel::text::Utf8ToUtf16(kFields[i]);
      name_ptrs[i] = names[i].c_str();
    }
    uint32_t counts[kFieldCount] = {};
    VARIANT* values[kFieldCount] = {};
    uint32_t** lists[kFieldCount] = {};
    HRESULT hr = db->GetLookup(kRecordKindDisc, 0, kFieldCount, name_ptrs, counts, values, lists);
    for (int i = 0; i < kFieldCount && SUCCEEDED(hr); ++i) {
      fields_[i] = std::make_unique<GroupLookup>();
      fields_[i]->count = counts[i];
      fields_[i]->values = values[i];
      fields_[i]->id_lists = lists[i];
    }
    return hr;
  }
  uint64_t Digest() const {
    // The word `class` is needed: inside this class the plain name means the method.
    class Digest digest;
    for (const auto& f : fields_) digest.AddLookup(f->count, f->values, f->id_lists);
    return digest.value();
  }
  // Leaves null behind, so the digest has to be computed before the first Take.
  std::unique_ptr<GroupLookup> Take(int i) { return std::move(fields_[i]); }

 private:
  std::unique_ptr<GroupLookup> fields_[kFieldCount];
};

// Sorted as a tree control sorts its items: by text without regard to case.
void SortByText(std::vector<std::unique_ptr<TreeNode>>* nodes) {
  std::vector<std::pair<QString, std::unique_ptr<TreeNode>>> keyed;
  keyed.reserve(nodes->size());
  for (auto& n : *nodes) keyed.emplace_back(n->text.toCaseFolded(), std::move(n));
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t i = 0; i < keyed.size(); ++i) (*nodes)[i] = std::move(keyed[i].second);
}

}  // namespace

ContentTreeModel::ContentTreeModel(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<TreeNode>()) {}

ContentTreeModel::~ContentTreeModel() = default;

// Both folder pictures go into one icon, closed for Normal and open for Selected, so the view
// switches them without asking the model. With too few images the folder icon stays empty.
void ContentTreeModel::set_images(QVector<QIcon> images) {
  images_ = std::move(images);
  folder_icon_ = QIcon();
  if (images_.size() <= kImageFolderOpen) return;
  for (const QSize& size : images_[kImageFolder].availableSizes()) {
    folder_icon_.addPixmap(images_[kImageFolder].pixmap(size), QIcon::Normal);
    folder_icon_.addPixmap(images_[kImageFolderOpen].pixmap(size), QIcon::Selected);
  }
}

void ContentTreeModel::Clear() {
  beginResetModel();
  root_ = std::make_unique<TreeNode>();
  db_.Reset();
  built_digest_ = 0;
  // Tells a fetchMore still on the stack that its node no longer exists.
  ++generation_;
  endResetModel();
}

void ContentTreeModel::Build(ICatalogue* db) {
  Clear();
  if (!db) return;
  db_ = Ref<ICatalogue>::Share(db);
  emit statusText(QStringLiteral("Building index..."));
  FieldLookups lookups;
  if (SUCCEEDED(lookups.Read(db))) {
    built_digest_ = lookups.Digest();
    std::vector<std::unique_ptr<TreeNode>> groups;
    for (int i = 0; i < kFieldCount; ++i) {
      auto group = NewNode(TreeKind::kGroup, QStringLiteral("By '%1'").arg(kFields[i]));
      // Set without any children yet: it makes the view draw the expand button, and opening the
      // group fetches them.
      group->has_children = true;
      group->group = lookups.Take(i);
      groups.push_back(std::move(group));
    }
    SortByText(&groups);
    InsertChildren(root_.get(), std::move(groups), nullptr);
  }
  emit statusText({});
}

// 0 stands for no catalogue or a failed read, the same value a cleared tree holds.
uint64_t ContentTreeModel::LookupDigest(ICatalogue* db) {
  FieldLookups lookups;
  return db && SUCCEEDED(lookups.Read(db)) ? lookups.Digest() : 0;
}

// Visits only what has been expanded; the rest will be read when it is opened. Rows keep their
// place even when a new text would sort elsewhere.
void ContentTreeModel::RetitleShownDiscs() {
  if (!db_) return;
  db_->Lock();
  std::function<void(TreeNode*)> walk = [&](TreeNode* node) {
    // The root is filled by Build and never marked as expanded, so it is let through by name.
    if (!node->expanded_once && node != root_.get()) return;
    for (auto& child : node->children) {
      if (child->kind != TreeKind::kDisc) {
        walk(child.get());
        continue;
      }
      bool failed = false;
      QString text = DiscText(child->disc, &failed);
      // Unchanged rows send no signal, which spares the view needless repaints.
      if (text == child->text && failed == child->read_failed) continue;
      child->text = text;
      child->read_failed = failed;
      QModelIndex index = IndexOf(child.get());
      emit dataChanged(index, index);
    }
  };
  walk(root_.get());
  db_->Unlock();
}

// Asks at items 49, 149, 249 and so on, so a list of fewer than 50 is never interrupted. For i =
// 149 of 600 the text says 24 %. The 64-bit product keeps long lists from overflowing.
bool ContentTreeModel::AbortRequested(int i, int count) {
  if (i % 100 != 49) return false;
  QString progress = QStringLiteral("Expanging items - %1 % done. Press ESC to abort")
                         .arg(count > 0 ? static_cast<int>(int64_t{i} * 100 / count) : 0);
  return checkpoint_ && checkpoint_(progress);
}

// Needs a group that still has its lookup. The lookup is moved to a local first, because
// AbortRequested can let events run and the node may be gone afterwards; from then on only locals
// and `made` are used.
void ContentTreeModel::ExpandGroup(TreeNode* group, std::vector<std::unique_ptr<TreeNode>>* made) {
  std::unique_ptr<GroupLookup> lookup = std::move(group->group);
  const int count = static_cast<int>(lookup->count);
  made->reserve(lookup->count);
  for (int i = 0; i < count; ++i) {
    if (AbortRequested(i, count)) {
      // The values made so far are kept, and fetchMore puts this note after them.
      made->push_back(NewNode(TreeKind::kNote, QStringLiteral("aborted by user")));
      return;
    }
    auto value = NewNode(TreeKind::kValue, ValueText(lookup->values[i]));
    value->has_children = true;
    if (lookup->id_lists) {
      // The list changes owner; the null left behind keeps the lookup from freeing it as well.
      value->ids = IdList(std::exchange(lookup->id_lists[i], nullptr));
    }
    made->push_back(std::move(value));
  }
  // The rest of the lookup storage goes with `lookup`.
}

// Never returns an empty text: on failure `failed` is set and the error text stands in for the
// title.
QString ContentTreeModel::DiscText(uint32_t disc, bool* failed) const {
  Ref<ICatalogueRecord> record;
  *failed = !db_ || FAILED(db_->OpenRecord(kRecordKindDisc, disc, 0, record.Put())) || !record;
  if (*failed) return QStringLiteral("Error reading entry");
  return QString::fromStdString(GetStringField(record.Get(), "Artist", "Unknown Artist")) +
         QStringLiteral(" : ") +
         QString::fromStdString(GetStringField(record.Get(), "Title", "Unknown CD"));
}

void ContentTreeModel::ExpandValue(TreeNode* value, std::vector<std::unique_ptr<TreeNode>>* made) {
  // As in ExpandGroup, the node is not touched after this line.
  IdList ids = std::move(value->ids);
  // Its own reference: the reads go on and end with the same object even
  // if the tree is made afresh meanwhile.
  Ref<ICatalogue> db = db_;
  if (!ids.ids || !db) return;
  int count = 0;
  while (ids.ids[count] != 0) ++count;
  db->Lock();
  const bool hide_unnamed = GetProfileInt("Settings", "HideUnnamedItems", 1) != 0;
  for (int i = 0; i < count; ++i) {
    if (AbortRequested(i, count)) {
      made->push_back(NewNode(TreeKind::kNote, QStringLiteral("aborted by user")));
      // A break, not a return, so that the Unlock below the loop still runs.
      break;
    }
    const uint32_t disc = ids.ids[i];
    Ref<ICatalogueRecord> record;
    if (FAILED(db->OpenRecord(kRecordKindDisc, disc, 0, record.Put())) || !record) {
      // An unreadable disc is still listed, with its number, so that it can be selected like the
      // others.
      auto failed = NewNode(TreeKind::kDisc, QStringLiteral("Error reading entry"));
      failed->disc = disc;
      failed->read_failed = true;
      made->push_back(std::move(failed));
      continue;
    }
    QString artist = QString::fromStdString(GetStringField(record.Get(), "Artist", ""));
    QString title = QString::fromStdString(GetStringField(record.Get(), "Title", ""));
    record.Reset();
    if (hide_unnamed) {
      artist = artist.trimmed();
      title = title.trimmed();
      // Both texts must be placeholders: artist "Artist" with title "Low Tide" stays in the list.
      // If all discs of a value are skipped, fetchMore gets an empty list and removes its expand
      // button.
      if (IsPlaceholder(artist, "artist", "unknown artist") &&
          IsPlaceholder(title, "title", "unknown title")) {
        continue;
      }
    }
    auto item = NewNode(TreeKind::kDisc, JoinDiscText(artist, title));
    item->disc = disc;
    made->push_back(std::move(item));
  }
  db->Unlock();
}

void ContentTreeModel::fetchMore(const QModelIndex& parent) {
  TreeNode* node = NodeOf(parent);
  if (!node || node->expanded_once || !node->has_children) return;
  // The progress checks let events run; another program's changes wait
  // until the children are in.
  BusyGate::Scope busy(busy_gate_);
  // Marked before the work starts, so a second request arriving from the event handling inside
  // returns at once. After an abort it also means the rest is not fetched until the tree is built
  // again.
  node->expanded_once = true;
  const uint64_t generation = generation_;
  std::vector<std::unique_ptr<TreeNode>> made;
  if (node->kind == TreeKind::kGroup && node->group) ExpandGroup(node, &made);
  if (node->kind == TreeKind::kValue) ExpandValue(node, &made);
  // `node` may be a dangling pointer here, so nothing but the locals may be used on this path.
  if (generation != generation_) {
    // The tree was made afresh meanwhile all the same: the item is gone.
    emit statusText({});
    return;
  }
  std::unique_ptr<TreeNode> last;
  // The abort note is set aside during the sort, which would otherwise place it among the items by
  // its text.
  if (!made.empty() && made.back()->kind == TreeKind::kNote) {
    last = std::move(made.back());
    made.pop_back();
  }
  SortByText(&made);
  if (made.empty() && !last) {
    DropButton(node);
  } else {
    InsertChildren(node, std::move(made), std::move(last));
  }
  emit statusText({});
}

// Appends after existing children and puts `last` at the very end. Three new nodes under an empty
// parent announce rows 0 to 2; an empty list returns early because no valid row range exists for
// it.
void ContentTreeModel::InsertChildren(TreeNode* parent, std::vector<std::unique_ptr<TreeNode>> made,
                                      std::unique_ptr<TreeNode> last) {
  if (last) made.push_back(std::move(last));
  if (made.empty()) return;
  const int first = static_cast<int>(parent->children.size());
  beginInsertRows(IndexOf(parent), first, first + static_cast<int>(made.size()) - 1);
  for (auto& child : made) {
    child->parent = parent;
    parent->children.push_back(std::move(child));
  }
  // Before endInsertRows, since views may then ask for indexes and IndexOf relies on the stored
  // row numbers.
  parent->NumberChildren();
  endInsertRows();
}

void ContentTreeModel::DropButton(TreeNode* node) {
  if (!node->has_children) return;
  node->has_children = false;
  QModelIndex index = IndexOf(node);
  // A view keeps the expand button it drew; a layout change makes it ask.
  emit layoutAboutToBeChanged();
  emit layoutChanged();
  emit dataChanged(index, index);
}

// One disc can appear under several groups and values, so the walk does not stop at the first
// match. `visit` returns true when it deleted the item; the child pointer is then dead and the
// index stays where it is.
template <class Visit>
void ContentTreeModel::ForEachShownDisc(TreeNode* node, uint32_t disc, Visit visit) {
  if (!node->expanded_once && node != root_.get()) return;
  // The next sibling is taken before `visit` may delete the current one.
  for (size_t i = 0; i < node->children.size();) {
    TreeNode* child = node->children[i].get();
    if (child->kind == TreeKind::kDisc && child->disc == disc) {
      if (visit(child)) continue;  // deleted: the same place holds the next one
    } else {
      ForEachShownDisc(child, disc, visit);
    }
    ++i;
  }
}

void ContentTreeModel::RetitleDisc(uint32_t disc, bool changed) {
  if (!changed) return;
  ForEachShownDisc(root_.get(), disc, [&](TreeNode* item) {
    bool failed = false;
    item->text = DiscText(disc, &failed);
    item->read_failed = failed;
    QModelIndex index = IndexOf(item);
    emit dataChanged(index, index);
    return false;
  });
}

void ContentTreeModel::RemoveDisc(uint32_t disc) {
  ForEachShownDisc(root_.get(), disc, [&](TreeNode* item) {
    // Parent and row are copied first because the erase destroys the item.
    TreeNode* parent = item->parent;
    const int row = item->row;
    beginRemoveRows(IndexOf(parent), row, row);
    parent->children.erase(parent->children.begin() + row);
    parent->NumberChildren();
    endRemoveRows();
    // Only after endRemoveRows: the layout signals must not fall inside an unfinished removal.
    if (parent->children.empty()) DropButton(parent);
    return true;
  });
}

// An invalid index means the root, which is how Qt names the top level. The pointer in a valid one
// is good only as long as its node lives.
TreeNode* ContentTreeModel::NodeOf(const QModelIndex& index) const {
  return index.isValid() ? static_cast<TreeNode*>(index.internalPointer()) : root_.get();
}

QModelIndex ContentTreeModel::IndexOf(TreeNode* node) const {
  if (!node || node == root_.get()) return {};
  return createIndex(node->row, 0, node);
}

TreeKind ContentTreeModel::KindOf(const QModelIndex& index) const {
  return index.isValid() ? NodeOf(index)->kind : TreeKind::kNote;
}

uint32_t ContentTreeModel::DiscOf(const QModelIndex& index) const {
  return IsDisc(index) ? NodeOf(index)->disc : 0;
}

// Looks at children already fetched, so a caller has to fetch first. The match is exact, and the
// first of equal texts wins.
QModelIndex ContentTreeModel::ChildByText(const QModelIndex& parent, const QString& text) const {
  TreeNode* node = NodeOf(parent);
  for (const auto& child : node->children) {
    if (child->text == text) return IndexOf(child.get());
  }
  return {};
}

QModelIndex ContentTreeModel::index(int row, int column, const QModelIndex& parent) const {
  TreeNode* node = NodeOf(parent);
  if (column != 0 || row < 0 || row >= static_cast<int>(node->children.size())) return {};
  return createIndex(row, 0, node->children[static_cast<size_t>(row)].get());
}

// Top-level items get an invalid parent, because IndexOf turns the root into one.
QModelIndex ContentTreeModel::parent(const QModelIndex& child) const {
  if (!child.isValid()) return {};
  return IndexOf(NodeOf(child)->parent);
}

int ContentTreeModel::rowCount(const QModelIndex& parent) const {
  if (parent.column() > 0) return 0;
  return static_cast<int>(NodeOf(parent)->children.size());
}

int ContentTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Answers from the flag without fetching, so a closed item can show its button before its children
// are known.
bool ContentTreeModel::hasChildren(const QModelIndex& parent) const {
  TreeNode* node = NodeOf(parent);
  return node == root_.get() ? !node->children.empty() : node->has_children;
}

bool ContentTreeModel::canFetchMore(const QModelIndex& parent) const {
  TreeNode* node = NodeOf(parent);
  return node != root_.get() && node->has_children && !node->expanded_once;
}

QVariant ContentTreeModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  TreeNode* node = NodeOf(index);
  switch (role) {
    case Qt::DisplayRole:
      return node->text;
    case Qt::ToolTipRole:
      return show_tooltips_ ? QVariant(node->text) : QVariant();
    case Qt::DecorationRole: {
      int image = node->Image();
      // The combined icon replaces the plain folder picture, so the open folder appears on
      // selection.
      if (image == kImageFolder) return folder_icon_;
      return image < images_.size() ? QVariant(images_[image]) : QVariant();
    }
    case kKindRole:
      return static_cast<int>(node->kind);
    case kDiscRole:
      return node->disc;
    case kImageRole:
      return node->Image();
    default:
      return {};
  }
}

}  // namespace rekkaapp
