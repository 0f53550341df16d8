/*
 * Sends diagnostic messages to one process-wide destination: a replaceable sink if one is set,
 * otherwise stderr if the environment enables it. Printf formats and then goes through Output,
 * which holds one lock while it delivers, so messages from different threads do not mix.
 * ScopedCapture swaps in a sink that appends to a buffer and puts the earlier sink back at its
 * end, so captures must end in reverse order of their start.
 */
#include "platform/debug/debug_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace vantrel::debug {
namespace {

struct State {
  std::mutex mutex;
  Sink sink;
};

State& TheState() {
  static State* state = new State;  // never destroyed: messages may come
  return *state;                    // from destructors of other statics
}

bool StderrEnabled() {
  // Evaluated once, at the first message that finds no sink; later changes to the environment have
  // no effect.
  static const bool enabled = [] {
    const char* value = std::getenv("REKKA_DEBUG");
    return value != nullptr && std::strcmp(value, "1") == 0;
  }();
  return enabled;
}

// One write(2) per message, so lines of two processes sharing stderr do not
// interleave within a message.
void WriteToStderr(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // Other errors drop the rest of the message, since there is nowhere left to report them.
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace

void Output(std::string_view text) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (state.sink) {
    state.sink(text);
  } else if (StderrEnabled()) {
    WriteToStderr(text);
  }
}

void Printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  // The first vsnprintf uses up args, so a second pass over the arguments needs its own copy.
  va_copy(copy, args);
  char small[256];
  const int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) {
    va_end(copy);
    return;
  }
  // The length leaves out the terminator: 255 characters still fit in the buffer, 256 take the
  // second pass.
  if (static_cast<size_t>(length) < sizeof small) {
    va_end(copy);
    Output(std::string_view(small, static_cast<size_t>(length)));
    return;
  }
  std::string large(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(large.data(), large.size(), format, copy);
  va_end(copy);
  large.resize(static_cast<size_t>(length));
  Output(large);
}

Sink SetSink(Sink sink) {
  State& state = TheState();
  std::lock_guard<std::mutex> lock(state.mutex);
  return std::exchange(state.sink, std::move(sink));
}

// Has its own mutex because Text() reads without the output lock.
struct ScopedCapture::Buffer {
  mutable std::mutex mutex;
  std::string text;
};

ScopedCapture::ScopedCapture() : buffer_(std::make_shared<Buffer>()) {
  // The sink shares ownership of the buffer, so the buffer lives as long as any copy of the sink.
  previous_ = SetSink([buffer = buffer_](std::string_view text) {
    std::lock_guard<std::mutex> lock(buffer->mutex);
    buffer->text.append(text);
  });
}

ScopedCapture::~ScopedCapture() { SetSink(std::move(previous_)); }

std::string ScopedCapture::Text() const {
  std::lock_guard<std::mutex> lock(buffer_->mutex);
  return buffer_->text;
}

}  // namespace vantrel::debug
