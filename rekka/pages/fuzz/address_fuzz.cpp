// Arbitrary bytes as a page address. Whatever parses must give its path
// back through the address writers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "rekka/pages/page_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rekka::pages;
  std::string address(reinterpret_cast<const char*>(data), size);
  PageAddress a;
  if (FAILED(ParsePageAddress(address, &a))) return 0;
  if (a.path.empty() || a.path.size() > kMaxAddressPath) std::abort();
  PageAddress again;
  std::string written = a.kind == PageKind::kTrack    ? TrackAddress(a.path, a.disc_id, a.track)
                        : a.kind == PageKind::kDisc   ? DiscAddress(a.path, a.disc_id)
                        : a.kind == PageKind::kLetter ? LetterAddress(a.path, a.filter)
                                                      : IndexAddress(a.path);
  // A path near the limit may grow past it when written with escapes.
  if (EncodeAddressPath(a.path).size() > kMaxAddressPath) return 0;
  if (FAILED(ParsePageAddress(written, &again))) std::abort();
  if (again.path != a.path || again.kind != a.kind || again.disc_id != a.disc_id ||
      again.track != a.track || again.filter != a.filter) {
    std::abort();
  }
  return 0;
}
