// Native protocol replies as a server could send them: the bytes are framed
// as the client frames them (code, then the rest as single- or multi-line
// text) and handed to the query, read and sites parsers.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tunelib/cddb/cddb_settings.h"
#include "tunelib/cddb/native_reply.h"
#include "tunelib/cddb/reply_text.h"
#include "tunelib/cddb/sites.h"

using namespace vantrel::cddb;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.size() < 3) return 0;
  try {
    ParseReplyCode(bytes.substr(0, 3));
  } catch (const CDDBException&) {
  }
  for (bool multi_line : {false, true}) {
    ReplyAssembler reply(multi_line);
    std::string_view rest = bytes.substr(3);
    // Feed in uneven pieces, as the socket delivers them.
    while (!rest.empty() && !reply.done()) rest.remove_prefix(reply.Feed(rest.substr(0, 7)));
    const std::string& text = reply.text();
    const int offsets[3] = {150, 20262, 40625};
    CddbMatch matches[16];
    matches[0].trackCount = 3;
    matches[0].frameOffsets = offsets;
    try {
      if (multi_line) {
        int found = ParseInexactMatches(text, matches, 16);
        if (found < 0 || found > 16) __builtin_trap();
      } else {
        ParseExactMatch(text, &matches[0]);
      }
    } catch (const CDDBException&) {
    }
    CddbMatch read;
    read.trackCount = 3;
    if (CollectTitles(text, &read) &&
        (read.trackTitles.size() > 100 || read.trackCount != 3 || read.trackTitles.size() < 3)) {
      __builtin_trap();
    }
    MemorySettings settings;
    StoreSitesReply(text, &settings);
  }
  return 0;
}
