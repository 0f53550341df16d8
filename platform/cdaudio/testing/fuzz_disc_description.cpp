// Disc descriptions are read from files; whatever the text, parsing ends with
// a description whose planned table of contents is valid, or with an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/cdaudio/cue_files.h"
#include "platform/cdaudio/testing/disc_description.h"
#include "platform/cdaudio/testing/image_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  vantrel::cdaudio::testing::DiscDescription disc;
  std::string error;
  if (SUCCEEDED(vantrel::cdaudio::testing::ParseDiscDescription(text, &disc, &error))) {
    const auto toc = vantrel::cdaudio::testing::PlannedToc(disc);
    if (FAILED(vantrel::cdaudio::ValidateToc(toc))) std::abort();
  }
  // The same bytes as a cue sheet.
  for (const std::string& name : vantrel::cdaudio::CueFileNames(text)) {
    if (name.empty()) std::abort();
  }
  return 0;
}
