// Arbitrary bytes as a hand-over line. Whatever is taken must come through
// its own encoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rekkaapp/app/hand_over_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace rekkaapp;
  const QByteArray line(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  HandOverRequest request;
  if (!DecodeHandOver(line, &request)) return 0;
  QByteArray again = EncodeHandOver(request);
  if (!again.endsWith('\n')) std::abort();
  again.chop(1);
  if (again.contains('\n')) std::abort();
  HandOverRequest back;
  if (!DecodeHandOver(again, &back)) std::abort();
  if (back.file != request.file || back.entry != request.entry || back.page != request.page) {
    std::abort();
  }
  return 0;
}
