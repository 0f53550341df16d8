// The decoder behind entries 1 and 3 over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tuneres/tuneres.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::free(TuneresDecodeJpegMemory(data, size));
  return 0;
}
