// One item of the content tree with what it needs to make its children:
// a group carries the lookup result of its field, a value the ids of its
// discs, a disc its id. Lookup storage is the task allocator's and is freed
// with it; a group hands each id list on to the value made from it.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/com/variant.h"

namespace rekkaapp {

enum class TreeKind : uint8_t { kGroup, kValue, kDisc, kNote };

// Pictures of the tree's image list.
enum TreeImage { kImageFolder = 0, kImageDisc = 1, kImageFolderOpen = 2, kImageNote = 3 };

// The lookup result of one field: count values and count zero-terminated
// id lists. An id list taken by a value node is set to null here.
struct GroupLookup {
  uint32_t count = 0;
  VARIANT* values = nullptr;
  uint32_t** id_lists = nullptr;
  GroupLookup() = default;
  GroupLookup(const GroupLookup&) = delete;
  GroupLookup& operator=(const GroupLookup&) = delete;
  ~GroupLookup();
};

// An id list of the task allocator (or none), freed with it.
struct IdList {
  uint32_t* ids = nullptr;
  IdList() = default;
  explicit IdList(uint32_t* taken) : ids(taken) {}
  IdList(IdList&& other) noexcept : ids(std::exchange(other.ids, nullptr)) {}
  IdList& operator=(IdList&& other) noexcept;
  ~IdList();
};

// A large catalogue makes tens of thousands of these under one group:
// the members are ordered so that no padding goes between them.
struct TreeNode {
  QString text;
  TreeNode* parent = nullptr;
  std::vector<std::unique_ptr<TreeNode>> children;
  std::unique_ptr<GroupLookup> group;  // kGroup, until expanded
  IdList ids;                          // kValue, until expanded
  uint32_t disc = 0;                   // kDisc
  int row = 0;                         // place among the parent's children
  TreeKind kind = TreeKind::kNote;
  bool has_children = false;   // shows an expand button
  bool expanded_once = false;  // children were made
  bool read_failed = false;    // kDisc: "Error reading entry"

  int Image() const;
  // Sets every child's row after children were inserted or removed.
  void NumberChildren();
};

}  // namespace rekkaapp
