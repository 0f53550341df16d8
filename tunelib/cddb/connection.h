// One TCP connection with bounded waits: every wait polls in slices of at
// most 50 ms, so that a set abort flag ends it promptly, and ends at the
// deadline. Received bytes not yet taken stay buffered for the next read.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace vantrel::cddb {

using Clock = std::chrono::steady_clock;

class Connection {
 public:
  // Resolves and connects; nullptr when that fails, times out or is aborted,
  // with the cause in *failure when given ("connection refused").
  static std::unique_ptr<Connection> Open(const std::string& host, int port,
                                          Clock::time_point deadline,
                                          const std::atomic<bool>* abort,
                                          std::string* failure = nullptr);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends all of `data`. Throws CDDBException on failure, time-out or abort.
  void Send(std::string_view data, Clock::time_point deadline);
  // Bytes received but not yet taken.
  std::string& Pending() { return pending_; }
  // Waits for more bytes and appends them to Pending(). Throws CDDBException
  // when the peer closes, on an error, at the deadline or on abort.
  void ReceiveMore(Clock::time_point deadline);

 private:
  Connection(int fd, const std::atomic<bool>* abort) : fd_(fd), abort_(abort) {}
  // Polls for `events` until ready; false at the deadline or on abort.
  bool WaitFor(short events, Clock::time_point deadline, bool* aborted);

  int fd_;
  const std::atomic<bool>* abort_;
  std::string pending_;
};

}  // namespace vantrel::cddb
