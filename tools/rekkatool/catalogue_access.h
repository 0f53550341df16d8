// How rekkatool reaches a catalogue.
//
// Through the component interfaces, like every client: the database object
// is made by class id; when the class is not registered (a tool run from
// the build or install folder before registration), the rekka library
// beside the tool is loaded and asked for its class object directly.
//
// The interfaces cannot list a record's fields or tell which bucket is
// damaged, so `show`, `export`, `check` and `info` also read the stored forms
// with the server's own codecs, holding the access mutex so that no client
// writes meanwhile. `check` opens without completing an interrupted write:
// it changes nothing.
#pragma once

#include <memory>
#include <string>

#include "include/catalogue.h"
#include "platform/com/ref.h"
#include "platform/sync/named_mutex.h"
#include "rekka/catalogue_file.h"

namespace rekkatool {

// Creates an object of the rekka library by class id (registered, or the
// library beside the tool).
HRESULT CreateRekkaObject(REFCLSID clsid, REFIID iid, void** object);
HRESULT CreateDatabase(vantrel::com::Ref<ICatalogue>* db);

class StoredCatalogue {
 public:
  // Takes the access mutex, then opens the file.
  HRESULT Open(const std::string& path, bool recover);
  ~StoredCatalogue();
  rekka::CatalogueFile* file() const { return file_.get(); }
  bool stamp_missing() const { return stamp_missing_; }

 private:
  std::unique_ptr<vantrel::sync::NamedMutex> mutex_;
  bool locked_ = false;
  std::unique_ptr<rekka::CatalogueFile> file_;
  bool stamp_missing_ = false;
};

// A short explanation of a result code ("the file does not exist").
std::string DescribeResult(HRESULT hr);

}  // namespace rekkatool
