#include "rekka/open_waiting.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

namespace rekka {

namespace {

constexpr int kDefaultWaitMs = 30000;

std::chrono::milliseconds WaitLimit() {
  const char* text = std::getenv("VANTREL_CATALOGUE_WAIT_MS");
  if (text && *text) {
    char* end = nullptr;
    const long ms = std::strtol(text, &end, 10);
    if (*end == '\0' && ms >= 0) return std::chrono::milliseconds(ms);
  }
  return std::chrono::milliseconds(kDefaultWaitMs);
}

bool HeldElsewhere(HRESULT hr) { return hr == STG_E_SHAREVIOLATION || hr == STG_E_LOCKVIOLATION; }

}  // namespace

HRESULT OpenCatalogueWaiting(const std::string& path, bool may_wait,
                             std::unique_ptr<CatalogueFile>* out, bool* stamp_missing,
                             bool recover) {
  HRESULT hr = CatalogueFile::Open(path, {}, out, stamp_missing, recover);
  if (!may_wait || !HeldElsewhere(hr)) return hr;
  const auto deadline = std::chrono::steady_clock::now() + WaitLimit();
  auto pause = std::chrono::milliseconds(2);
  while (HeldElsewhere(hr) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
    hr = CatalogueFile::Open(path, {}, out, stamp_missing, recover);
  }
  return hr;
}

}  // namespace rekka
