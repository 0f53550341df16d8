// A compound file written whole, in one pass, from a description of its
// elements: what a compacted copy of a file is made of. Every stream gets one
// run of sectors and nothing is left free, and the file goes out in a few
// large writes instead of the many small ordered ones of element-by-element
// changes. Only the sizes are needed to lay the file out; each stream's bytes
// are asked for when its turn to be written comes.
//
// Layout (see FORMAT.md): the FAT sectors, the DIFAT sectors, the directory,
// the mini FAT, the mini stream (the streams under 4096 bytes, in element
// order), then every larger stream in element order. Element order is name
// order within each storage, storages depth first. Each storage's sibling
// tree is perfectly balanced and all black; new entries carry no class id,
// state bits or times.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"

namespace vantrel::storage {

struct ImageElement {
  std::u16string name;  // ignored for the root
  bool storage = false;
  // A stream: its size, and how to get its bytes. `read` fills exactly
  // `size` bytes; its failure ends the writing with that result.
  uint64_t size = 0;
  std::function<HRESULT(uint8_t* bytes)> read;
  // A storage: its elements, in any order (names must differ, compared as
  // the format compares them).
  std::vector<ImageElement> children;

  // The child of that name (compared as the format does), or null.
  ImageElement* Child(const std::u16string& child_name);
  // A stream holding `bytes` (which must outlive the writing).
  static ImageElement Stream(std::u16string name, const std::string* bytes);
};

// Describes every element below the open storage `storage`; each stream is
// read from it when written, so `storage` must stay open until then.
HRESULT DescribeStorage(const StoragePtr& storage, ImageElement* out);

// Writes a new compound file at `path` (STG_E_FILEALREADYEXISTS when one
// exists) holding the elements of `root`, and makes it durable (fsync).
// *file_bytes gets its size. STG_E_INVALIDNAME for a bad or repeated name,
// STG_E_MEDIUMFULL past the format's limits. A failure leaves whatever was
// written at `path` for the caller to remove; the header is written last, so
// such a file never opens as a valid one.
HRESULT WriteCompoundImage(const std::string& path, const ImageElement& root, uint64_t* file_bytes);

}  // namespace vantrel::storage
