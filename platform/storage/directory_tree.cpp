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

HRESULT DirectoryTree::FindLink(uint32_t id, Link* out) const {
  std::vector<Link> stack{{storage_, Link::Child}};
  while (!stack.empty()) {
    Link link = stack.back();
    stack.pop_back();
    uint32_t node = Get(link);
    if (node == kNoEntry) continue;
    if (node >= dir_->size()) return STG_E_DOCFILECORRUPT;
    if (node == id) {
      *out = link;
      return S_OK;
    }
    if (stack.size() > dir_->size()) return STG_E_DOCFILECORRUPT;
    stack.push_back({node, Link::Left});
    stack.push_back({node, Link::Right});
  }
  return STG_E_DOCFILECORRUPT;
}

uint32_t DirectoryTree::SubtreeSize(uint32_t root) const {
  uint32_t count = 0;
  std::vector<uint32_t> stack{root};
  while (!stack.empty()) {
    uint32_t node = stack.back();
    stack.pop_back();
    if (node == kNoEntry || node >= dir_->size() || count > dir_->size()) continue;
    ++count;
    stack.push_back(dir_->entry(node).left);
    stack.push_back(dir_->entry(node).right);
  }
  return count;
}

HRESULT DirectoryTree::Insert(uint32_t id, uint32_t count) {
  const std::u16string& name = dir_->entry(id).name;
  std::vector<Link> path;  // links from the storage down to the new leaf
  Link link{storage_, Link::Child};
  for (uint32_t steps = 0;; ++steps) {
    uint32_t node = Get(link);
    if (node == kNoEntry) break;
    if (node >= dir_->size() || steps > dir_->size()) return STG_E_DOCFILECORRUPT;
    path.push_back(link);
    link = {node, cfb::CompareNames(name, dir_->entry(node).name) < 0 ? Link::Left : Link::Right};
  }
  cfb::DirEntry e = dir_->entry(id);
  e.left = e.right = kNoEntry;
  e.color = cfb::kBlack;
  dir_->Set(id, e);
  SetLink(link, id);
  // The leaf first, then the link that makes it reachable (one write when
  // both share a sector).
  if (id / cfb::kDirEntriesPerSector != link.owner / cfb::kDirEntriesPerSector) {
    if (HRESULT hr = dir_->Write({id}); FAILED(hr)) return hr;
  }
  if (HRESULT hr = dir_->Write({link.owner}); FAILED(hr)) return hr;

  // Depth check: path.size() is the new leaf's depth.
  const double limit = std::log(static_cast<double>(count)) / std::log(1.5) + 1.0;
  if (static_cast<double>(path.size()) <= limit) return S_OK;
  // Walk up to the lowest ancestor whose side towards the new leaf holds
  // more than 2/3 of its subtree; rebuild that one (the root if none).
  const size_t m = path.size();
  uint64_t child_size = 1;
  size_t scapegoat = 0;
  for (size_t i = m; i-- > 0;) {
    const cfb::DirEntry& n = dir_->entry(Get(path[i]));
    const Link::Field towards = i + 1 < m ? path[i + 1].field : link.field;
    const uint64_t size = 1 + child_size + SubtreeSize(towards == Link::Left ? n.right : n.left);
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
      if (node >= dir_->size() || stack.size() > dir_->size()) return STG_E_DOCFILECORRUPT;
      stack.push_back(node);
      node = dir_->entry(node).left;
    }
    node = stack.back();
    stack.pop_back();
    order.push_back(node);
    if (order.size() > dir_->size()) return STG_E_DOCFILECORRUPT;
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
  const cfb::DirEntry target = dir_->entry(id);
  if (target.left == kNoEntry || target.right == kNoEntry) {
    // One write swings the link past the entry.
    SetLink(link, target.left == kNoEntry ? target.right : target.left);
    return dir_->Write({link.owner});
  }
  // Two children: the successor s (leftmost of the right subtree) takes the
  // entry's place. Copies of s and of every entry on the way down to it are
  // written first, then the link swaps them in.
  std::vector<uint32_t> way{target.right};
  for (uint32_t steps = 0; dir_->entry(way.back()).left != kNoEntry; ++steps) {
    const uint32_t next = dir_->entry(way.back()).left;
    if (next >= dir_->size() || steps > dir_->size()) return STG_E_DOCFILECORRUPT;
    way.push_back(next);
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
