#include "rekka/pages/locked_catalogue.h"

#include "platform/debug/debug_output.h"
#include "rekka/open_waiting.h"

namespace rekka::pages {

HRESULT LockedCatalogue::Lock(const std::string& path, bool read_only) {
  HRESULT hr = vantrel::sync::NamedMutex::Open("Rekka_Access_Mutex", &mutex_);
  if (FAILED(hr)) return hr;
  hr = mutex_->Lock();
  if (FAILED(hr)) return hr;
  owned_ = true;
  bool stamp_missing = false;
  hr = OpenCatalogueWaiting(path, mutex_->Depth() == 1, &file_, &stamp_missing, !read_only);
  if (FAILED(hr)) {
    file_.reset();
    return hr;
  }
  if (stamp_missing) {
    vantrel::debug::Printf("Rekka: Could not read database time stamp. Zero assumed.\n");
  }
  vantrel::debug::Printf("Rekka: Database opened, time stamp %u.\n", file_->time_stamp());
  return S_OK;
}

LockedCatalogue::~LockedCatalogue() {
  bool was_open = file_ != nullptr;
  uint32_t stamp = was_open ? file_->time_stamp() : 0;
  file_.reset();
  if (owned_) mutex_->Unlock();
  if (was_open) vantrel::debug::Printf("Rekka: Database closed, time stamp %u.\n", stamp);
}

}  // namespace rekka::pages
