// A catalogue file held open for the making of one list page, as a
// database object's outermost Lock holds it: the system-wide access mutex
// "Rekka_Access_Mutex" first, then the file, exclusively. The list pages
// read buckets and the time stamp directly, which the record interfaces do
// not offer. Released when the object goes.
#pragma once

#include <memory>
#include <string>

#include "platform/com/hresult.h"
#include "platform/sync/named_mutex.h"
#include "rekka/catalogue_file.h"

namespace rekka::pages {

class LockedCatalogue {
 public:
  LockedCatalogue() = default;
  ~LockedCatalogue();
  LockedCatalogue(const LockedCatalogue&) = delete;
  LockedCatalogue& operator=(const LockedCatalogue&) = delete;

  // Waits for the access mutex, then opens the file (completing an
  // interrupted write, as every opener does, unless read_only). The open's
  // error otherwise.
  HRESULT Lock(const std::string& path, bool read_only = false);
  CatalogueFile* file() const { return file_.get(); }

 private:
  std::unique_ptr<vantrel::sync::NamedMutex> mutex_;
  bool owned_ = false;
  std::unique_ptr<CatalogueFile> file_;
};

}  // namespace rekka::pages
