#include "rekkaapp/tree/tree_node.h"

#include "platform/com/task_memory.h"

namespace rekkaapp {

GroupLookup::~GroupLookup() {
  if (values) {
    for (uint32_t i = 0; i < count; ++i) VariantClear(&values[i]);
    CoTaskMemFree(values);
  }
  if (id_lists) {
    for (uint32_t i = 0; i < count; ++i) CoTaskMemFree(id_lists[i]);
    CoTaskMemFree(id_lists);
  }
}

IdList& IdList::operator=(IdList&& other) noexcept {
  if (this != &other) {
    CoTaskMemFree(ids);
    ids = std::exchange(other.ids, nullptr);
  }
  return *this;
}

IdList::~IdList() { CoTaskMemFree(ids); }

void TreeNode::NumberChildren() {
  for (size_t i = 0; i < children.size(); ++i) children[i]->row = static_cast<int>(i);
}

int TreeNode::Image() const {
  if (kind == TreeKind::kNote || (kind == TreeKind::kDisc && read_failed)) return kImageNote;
  if (kind == TreeKind::kDisc) return kImageDisc;
  return kImageFolder;
}

}  // namespace rekkaapp
