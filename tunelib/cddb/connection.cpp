#include "tunelib/cddb/connection.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tunelib/cddb/cddb_client.h"
#include "tunelib/cddb/resolver.h"

namespace vantrel::cddb {
namespace {

constexpr std::chrono::milliseconds kSlice{50};

bool Aborted(const std::atomic<bool>* abort) { return abort != nullptr && abort->load(); }

int SliceUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp(left, std::chrono::milliseconds{0}, kSlice).count());
}

// Waits on fd for `events`; true when ready (or in error, which the next
// call reports), false at the deadline or once aborted.
bool PollFd(int fd, short events, Clock::time_point deadline,
            const std::atomic<bool>* abort, bool* aborted) {
  *aborted = false;
  for (;;) {
    if (Aborted(abort)) {
      *aborted = true;
      return false;
    }
    if (Clock::now() >= deadline) return false;
    pollfd p{fd, events, 0};
    int n = ::poll(&p, 1, SliceUntil(deadline));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return true;
  }
}

// The system's words for an error, starting in lower case to follow a colon.
std::string ErrorWords(int error) {
  std::string words = std::strerror(error);
  if (!words.empty() && words[0] >= 'A' && words[0] <= 'Z') words[0] = static_cast<char>(words[0] - 'A' + 'a');
  return words;
}

int ConnectOne(const addrinfo* ai, Clock::time_point deadline, const std::atomic<bool>* abort,
               std::string* failure) {
  int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
  if (fd < 0) {
    *failure = ErrorWords(errno);
    return -1;
  }
  if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) return fd;
  *failure = ErrorWords(errno);
  if (errno == EINPROGRESS) {
    bool aborted = false;
    if (PollFd(fd, POLLOUT, deadline, abort, &aborted)) {
      int error = 0;
      socklen_t length = sizeof error;
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0) return fd;
      *failure = ErrorWords(error);
    } else {
      *failure = aborted ? "cancelled" : "no answer in time";
    }
  }
  ::close(fd);
  return -1;
}

}  // namespace

std::unique_ptr<Connection> Connection::Open(const std::string& host, int port,
                                             Clock::time_point deadline,
                                             const std::atomic<bool>* abort,
                                             std::string* failure) {
  std::string cause;
  auto fail = [&](std::string why) -> std::unique_ptr<Connection> {
    if (failure) *failure = std::move(why);
    return nullptr;
  };
  if (host.empty() || port <= 0 || port > 65535) return fail("no server or port is set");
  ResolveStatus status = ResolveStatus::kFailed;
  AddrInfoList found = ResolveStream(host, port, deadline, abort, &status);
  if (!found) {
    switch (status) {
      case ResolveStatus::kTimedOut: return fail("looking up the name took too long");
      case ResolveStatus::kAborted: return fail("cancelled");
      default: return fail("the name was not found");
    }
  }
  int fd = -1;
  for (const addrinfo* ai = found.get(); ai != nullptr && fd < 0 && !Aborted(abort); ai = ai->ai_next) {
    fd = ConnectOne(ai, deadline, abort, &cause);
  }
  if (fd < 0) return fail(Aborted(abort) ? "cancelled" : cause);
  return std::unique_ptr<Connection>(new Connection(fd, abort));
}

Connection::~Connection() { ::close(fd_); }

bool Connection::WaitFor(short events, Clock::time_point deadline, bool* aborted) {
  return PollFd(fd_, events, deadline, abort_, aborted);
}

void Connection::Send(std::string_view data, Clock::time_point deadline) {
  while (!data.empty()) {
    ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (sent > 0) {
      data.remove_prefix(static_cast<size_t>(sent));
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      bool aborted = false;
      if (!WaitFor(POLLOUT, deadline, &aborted)) {
        throw CDDBException(aborted ? "cancelled" : "timed out sending to the server");
      }
      continue;
    }
    throw CDDBException(std::string("send failed: ") + std::strerror(errno));
  }
}

void Connection::ReceiveMore(Clock::time_point deadline) {
  char chunk[4096];
  for (;;) {
    ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
    if (got > 0) {
      pending_.append(chunk, static_cast<size_t>(got));
      return;
    }
    if (got == 0) throw CDDBException("the server closed the connection");
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      throw CDDBException(std::string("receive failed: ") + std::strerror(errno));
    }
    bool aborted = false;
    if (!WaitFor(POLLIN, deadline, &aborted)) {
      throw CDDBException(aborted ? "cancelled" : "the server did not answer in time");
    }
  }
}

}  // namespace vantrel::cddb
