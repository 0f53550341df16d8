// Gateway reply bodies: the query and read parsers, and the copy into the
// disc table, which must keep every text to 79 bytes of valid UTF-8.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/utf.h"
#include "tunelib/cddb/http_gateway.h"
#include "tunelib/cddb/match_copy.h"

using namespace vantrel::cddb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  LookupDisc disc;
  disc.trackCount = 3;
  CddbMatch match;
  FillMatchFromDisc(disc, &match);
  ParseHttpQueryReply(body, &match);
  if (ParseHttpReadReply(body, &match) == S_OK && CopyMatchToDisc(match, &disc) == S_OK) {
    for (const std::string* text : {&disc.artist, &disc.title, &disc.category}) {
      if (text->size() > 79 || !vantrel::text::IsValidUtf8(*text)) __builtin_trap();
    }
    for (const std::string& title : disc.trackTitles) {
      if (title.size() > 79 || !vantrel::text::IsValidUtf8(title)) __builtin_trap();
    }
  }
  return 0;
}
