// Whole .nrg files: whatever the bytes, the check decides without reading
// outside them, and what it lets through libcdio opens, and reads the first
// sector of each track from, without harm.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/medium.h"
#include "platform/cdaudio/nrg_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace cd = vantrel::cdaudio;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (FAILED(cd::CheckNrgTail(bytes, size))) return 0;
  char path[] = "/tmp/fuzz-nrg-XXXXXX.nrg";
  const int fd = mkstemps(path, 4);
  if (fd < 0) return 0;
  const bool written = write(fd, data, size) == static_cast<ssize_t>(size);
  close(fd);
  if (written) {
    auto medium = cd::OpenImageMedium(path, {});
    if (medium->Probe() == cd::MediumState::kReady) {
      if (FAILED(cd::ValidateToc(medium->Toc()))) std::abort();
      auto reader = medium->OpenReader();
      uint8_t sector[cd::kSectorBytes];
      for (const cd::TocTrack& track : medium->Toc().tracks) {
        if (reader != nullptr && SUCCEEDED(reader->Seek(track.start))) reader->Next(sector);
      }
    }
  }
  unlink(path);
  return 0;
}
