// The sibling tree of one storage: a binary search tree of directory entries
// ordered by cfb::CompareNames, hung from the storage entry's child link.
//
// Every change is made crash-safe by copying: entries whose links must change
// (other than the single link that hangs a new leaf or unhooks a leaf) are
// written as fresh copies into free directory entries first, then one link
// write swaps the copies in, and only then are the old entries cleared. A
// crash at any point leaves a valid tree, either the old or the new one, plus
// unreachable entries that the next open treats as free.
//
// All entries written are black: a tree whose nodes are all black is a valid
// tree for every reader (the colours are a balancing aid only). Balance is
// kept by rebuilding a subtree perfectly balanced when an insertion lands too
// deep (scapegoat rule), so depth stays logarithmic.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/storage/directory.h"

namespace vantrel::storage {

class DirectoryTree {
 public:
  // Called when an element's entry moves to another index (a copy replaced it).
  using MoveFn = std::function<void(uint32_t from, uint32_t to)>;
  // Gives the number of elements of the storage (before an insertion); only
  // asked for when an insertion lands deep enough to need a rebalance check.
  using CountFn = std::function<HRESULT(uint64_t* count)>;

  DirectoryTree(Directory* dir, uint32_t storage, MoveFn on_move)
      : dir_(dir), storage_(storage), on_move_(std::move(on_move)) {}

  // Hangs entry `id` (filled in memory, in use, not yet written) into the
  // tree: writes the entry, then the link to it. Nothing is written when
  // the walk down or `count` fails; *linked tells whether the link to the
  // entry was made (in memory; written unless the call failed).
  HRESULT Insert(uint32_t id, const CountFn& count, bool* linked);

  // Unhooks entry `id` from the tree; its own entry is left for the caller
  // to clear. Leaves the tree without it before returning. The entry is
  // looked for along its name's search path, and through the whole tree
  // only when the tree is out of order.
  HRESULT Remove(uint32_t id);

 private:
  struct Link {
    uint32_t owner;
    enum Field { Left, Right, Child } field;
  };
  uint32_t Get(Link link) const;
  void SetLink(Link link, uint32_t value);
  // Entry `id` (read when needed); STG_E_DOCFILECORRUPT past the directory.
  HRESULT Node(uint32_t id, const cfb::DirEntry** out) const;
  HRESULT FindLink(uint32_t id, Link* out) const;
  HRESULT SubtreeSize(uint32_t root, uint64_t* size) const;
  HRESULT Rebuild(Link link, uint32_t root);
  HRESULT ReplaceWithCopies(Link link, const std::vector<uint32_t>& old_ids,
                            const std::vector<uint32_t>& new_ids, uint32_t new_root);

  Directory* dir_;
  uint32_t storage_;
  MoveFn on_move_;
};

}  // namespace vantrel::storage
