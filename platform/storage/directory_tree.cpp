#include "platform/storage/directory_tree.h"

#include <cmath>

namespace vantrel::storage {

using cfb::kNoEntry;

uint32_t DirectoryTree::Get(Link link) const {
  const cfb::DirEntry& e = dir_->entry(link.owner);
  switch (link.field) {
    case Link::Left: return e.left;
    case Link::Right: return e.right;
    case Link::Child: return e.child;
  }
  return kNoEntry;
}

void DirectoryTree::SetLink(Link link, uint32_t value) {
  cfb::DirEntry e = dir_->entry(link.owner);
  switch (link.field) {
    case Link::Left: e.left = value; break;
    case Link::Right: e.right = value; break;
    case Link::Child: e.child = value; break;
  }
  dir_->Set(link.owner, e);
}

HRESULT DirectoryTree::Node(uint32_t id, const cfb::DirEntry** out) const {
  if (id == kNoEntry) return STG_E_DOCFILECORRUPT;
  return dir_->Get(id, out);
}

HRESULT DirectoryTree::FindLink(uint32_t id, Link* out) const {
  const cfb::DirEntry* target = nullptr;
  if (HRESULT hr = Node(id, &target); FAILED(hr)) return hr;
  const std::u16string name = target->name;
  // Along the search path of its name: the entries of a sound tree.
  Link link{storage_, Link::Child};
  for (uint64_t steps = 0;; ++steps) {
    const uint32_t node = Get(link);
    if (node == kNoEntry) break;
    if (node == id) {
      *out = link;
      return S_OK;
    }
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Node(node, &e); FAILED(hr)) return hr;
    if (steps > dir_->limit()) return STG_E_DOCFILECORRUPT;
    link = {node, cfb::CompareNames(name, e->name) < 0 ? Link::Left : Link::Right};
  }
  // A tree out of order: every entry of it.
  std::vector<Link> stack{{storage_, Link::Child}};
  while (!stack.empty()) {
    link = stack.back();
    stack.pop_back();
    const uint32_t node = Get(link);
    if (node == kNoEntry) continue;
    if (node == id) {
      *out = link;
      return S_OK;
    }
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Node(node, &e); FAILED(hr)) return hr;
    if (stack.size() > dir_->limit()) return STG_E_DOCFILECORRUPT;
    stack.push_back({node, Link::Left});
    stack.push_back({node, Link::Right});
  }
  return STG_E_DOCFILECORRUPT;
}

HRESULT DirectoryTree::SubtreeSize(uint32_t root, uint64_t* size) const {
  uint64_t count = 0;
  std::vector<uint32_t> stack{root};
  while (!stack.empty()) {
    const uint32_t node = stack.back();
    stack.pop_back();
    if (node == kNoEntry) continue;
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Node(node, &e); FAILED(hr)) return hr;
    if (++count > dir_->limit()) return STG_E_DOCFILECORRUPT;
    stack.push_back(e->left);
    stack.push_back(e->right);
  }
  *size = count;
  return S_OK;
}

namespace {

// Deepest allowed leaf among `count` elements.
double DepthLimit(uint64_t count) { return std::log(static_cast<double>(count)) / std::log(1.5) + 1.0; }

}  // namespace

HRESULT DirectoryTree::Insert(uint32_t id, const CountFn& count_of, bool* linked) {
  *linked = false;
  const std::u16string name = dir_->entry(id).name;
  std::vector<Link> path;  // links from the storage down to the new leaf
  Link link{storage_, Link::Child};
  for (uint64_t steps = 0;; ++steps) {
    const uint32_t node = Get(link);
    if (node == kNoEntry) break;
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Node(node, &e); FAILED(hr)) return hr;
    if (steps > dir_->limit()) return STG_E_DOCFILECORRUPT;
    path.push_back(link);
    link = {node, cfb::CompareNames(name, e->name) < 0 ? Link::Left : Link::Right};
  }
  // path.size() is the new leaf's depth. The storage holds more elements
  // than the path, so a shallow leaf needs no count.
  const auto depth = static_cast<double>(path.size());
  uint64_t count = path.size() + 1;
  const bool may_rebalance = depth > DepthLimit(count);
  if (may_rebalance) {
    if (HRESULT hr = count_of(&count); FAILED(hr)) return hr;
    ++count;
  }
  cfb::DirEntry e = dir_->entry(id);
  e.left = e.right = kNoEntry;
  e.color = cfb::kBlack;
  dir_->Set(id, e);
  SetLink(link, id);
  *linked = true;
  // The leaf first, then the link that makes it reachable (one write when
  // both share a sector).
  if (id / cfb::kDirEntriesPerSector != link.owner / cfb::kDirEntriesPerSector) {
    if (HRESULT hr = dir_->Write({id}); FAILED(hr)) return hr;
  }
  if (HRESULT hr = dir_->Write({link.owner}); FAILED(hr)) return hr;

  if (!may_rebalance || depth <= DepthLimit(count)) return S_OK;
  // Walk up to the lowest ancestor whose side towards the new leaf holds
  // more than 2/3 of its subtree; rebuild that one (the root if none).
  const size_t m = path.size();
  uint64_t child_size = 1;
  size_t scapegoat = 0;
  for (size_t i = m; i-- > 0;) {
    const cfb::DirEntry& n = dir_->entry(Get(path[i]));
    const Link::Field towards = i + 1 < m ? path[i + 1].field : link.field;
    uint64_t other = 0;
    if (HRESULT hr = SubtreeSize(towards == Link::Left ? n.right : n.left, &other); FAILED(hr)) return hr;
    const uint64_t size = 1 + child_size + other;
    if (3 * child_size > 2 * size) {
      scapegoat = i;
      break;
    }
    child_size = size;
  }
  return Rebuild(path[scapegoat], Get(path[scapegoat]));
}

HRESULT DirectoryTree::Rebuild(Link link, uint32_t root) {
  // In-order list of the subtree.
  std::vector<uint32_t> order;
  std::vector<uint32_t> stack;
  uint32_t node = root;
  while (node != kNoEntry || !stack.empty()) {
    while (node != kNoEntry) {
      const cfb::DirEntry* e = nullptr;
      if (HRESULT hr = Node(node, &e); FAILED(hr)) return hr;
      if (stack.size() > dir_->limit()) return STG_E_DOCFILECORRUPT;
      stack.push_back(node);
      node = e->left;
    }
    node = stack.back();
    stack.pop_back();
    order.push_back(node);
    if (order.size() > dir_->limit()) return STG_E_DOCFILECORRUPT;
    node = dir_->entry(node).right;
  }
  std::vector<uint32_t> fresh;
  if (HRESULT hr = dir_->Allocate(static_cast<uint32_t>(order.size()), &fresh); FAILED(hr)) return hr;
  for (size_t i = 0; i < order.size(); ++i) dir_->Copy(order[i], fresh[i]);
  // Balanced shape over the copies: the middle of each range is its root.
  std::function<uint32_t(size_t, size_t)> build = [&](size_t lo, size_t hi) -> uint32_t {
    if (lo >= hi) return kNoEntry;
    const size_t mid = lo + (hi - lo) / 2;
    cfb::DirEntry e = dir_->entry(fresh[mid]);
    e.left = build(lo, mid);
    e.right = build(mid + 1, hi);
    e.color = cfb::kBlack;
    dir_->Set(fresh[mid], e);
    return fresh[mid];
  };
  const uint32_t new_root = build(0, order.size());
  return ReplaceWithCopies(link, order, fresh, new_root);
}

HRESULT DirectoryTree::ReplaceWithCopies(Link link, const std::vector<uint32_t>& old_ids,
                                         const std::vector<uint32_t>& new_ids, uint32_t new_root) {
  if (HRESULT hr = dir_->Write(new_ids); FAILED(hr)) return hr;
  SetLink(link, new_root);
  if (HRESULT hr = dir_->Write({link.owner}); FAILED(hr)) return hr;
  for (size_t i = 0; i < old_ids.size(); ++i) on_move_(old_ids[i], new_ids[i]);
  const std::vector<uint32_t>& cleared = old_ids;
  for (uint32_t id : cleared) {
    dir_->Clear(id);
    dir_->set_in_use(id, false);
  }
  return dir_->Write(cleared);
}

HRESULT DirectoryTree::Remove(uint32_t id) {
  Link link{};
  if (HRESULT hr = FindLink(id, &link); FAILED(hr)) return hr;
  const cfb::DirEntry target = dir_->entry(id);  // read by FindLink
  if (target.left == kNoEntry || target.right == kNoEntry) {
    // One write swings the link past the entry.
    SetLink(link, target.left == kNoEntry ? target.right : target.left);
    return dir_->Write({link.owner});
  }
  // Two children: the successor s (leftmost of the right subtree) takes the
  // entry's place. Copies of s and of every entry on the way down to it are
  // written first, then the link swaps them in.
  std::vector<uint32_t> way{target.right};
  for (uint64_t steps = 0;; ++steps) {
    const cfb::DirEntry* e = nullptr;
    if (HRESULT hr = Node(way.back(), &e); FAILED(hr)) return hr;
    if (e->left == kNoEntry) break;
    if (steps > dir_->limit()) return STG_E_DOCFILECORRUPT;
    way.push_back(e->left);
  }
  const uint32_t successor = way.back();
  way.pop_back();
  std::vector<uint32_t> old_ids(way);
  old_ids.push_back(successor);
  std::vector<uint32_t> fresh;
  if (HRESULT hr = dir_->Allocate(static_cast<uint32_t>(old_ids.size()), &fresh); FAILED(hr)) return hr;
  for (size_t i = 0; i < old_ids.size(); ++i) dir_->Copy(old_ids[i], fresh[i]);
  const uint32_t successor_right = dir_->entry(successor).right;
  for (size_t i = 0; i < way.size(); ++i) {
    cfb::DirEntry e = dir_->entry(fresh[i]);
    e.left = i + 1 < way.size() ? fresh[i + 1] : successor_right;
    e.color = cfb::kBlack;
    dir_->Set(fresh[i], e);
  }
  const uint32_t new_top = fresh.back();
  cfb::DirEntry top = dir_->entry(new_top);
  top.left = target.left;
  top.right = way.empty() ? successor_right : fresh.front();
  top.color = cfb::kBlack;
  dir_->Set(new_top, top);
  return ReplaceWithCopies(link, old_ids, fresh, new_top);
}

}  // namespace vantrel::storage
