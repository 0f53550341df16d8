#include "tunebay/memory_trim.h"

#include <malloc.h>

namespace tunebay {

MemoryTrimmer::MemoryTrimmer(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setInterval(kSettleMs);
  connect(&timer_, &QTimer::timeout, this, [] { malloc_trim(0); });
}

}  // namespace tunebay
