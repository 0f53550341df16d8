// The system's debug output: diagnostics such as "Rekka: Database opened, time
// stamp 3.\n". Silent by default; written to stderr when the environment
// variable REKKA_DEBUG is "1" at the first message. Tests capture it with
// ScopedCapture. All functions are thread-safe; the state is one per process
// (a shared library), whichever component writes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/debug/export.h"

namespace vantrel::debug {

// Writes `text` as it is (callers end their lines with "\n").
VANTREL_DEBUG_EXPORT void Output(std::string_view text);

// printf-style Output.
VANTREL_DEBUG_EXPORT void Printf(const char* format, ...)
    __attribute__((format(printf, 1, 2)));

// Where messages go instead of the default. An empty function restores the
// default. Returns the sink that was set before. The sink is called with the
// output lock held: it must not write debug output itself.
using Sink = std::function<void(std::string_view)>;
VANTREL_DEBUG_EXPORT Sink SetSink(Sink sink);

// Collects everything written while it lives (from any thread), then puts
// the previous sink back. Captures nest.
class VANTREL_DEBUG_EXPORT ScopedCapture {
 public:
  ScopedCapture();
  ~ScopedCapture();
  ScopedCapture(const ScopedCapture&) = delete;
  ScopedCapture& operator=(const ScopedCapture&) = delete;

  // Everything written so far.
  std::string Text() const;

 private:
  struct Buffer;
  std::shared_ptr<Buffer> buffer_;
  Sink previous_;
};

}  // namespace vantrel::debug
