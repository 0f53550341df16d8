// The running player's local socket "TunebayMapping" (see
// INSTANCE_PROTOCOL.md): where it lives, the frames it carries, and a small
// blocking client. Header-only and free of Qt, so that tools and other
// programs can talk to the player without linking it.
//
// Request: "TBAY", message, first, second (little-endian 32-bit each), path
// length (32-bit) and that many bytes of UTF-8 path. Answer: "TBAY" and a
// signed 32-bit result. Both peers check that the other end belongs to the
// same user (SO_PEERCRED).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace tunebay::instance {

inline constexpr char kSocketName[] = "TunebayMapping";
inline constexpr char kMagic[4] = {'T', 'B', 'A', 'Y'};
inline constexpr uint32_t kMessageState = 1;  // this platform's addition: answers the state
inline constexpr uint32_t kMessagePlayRequest = 1083;
inline constexpr uint32_t kMessageRemote = 2993;
inline constexpr size_t kRequestHeaderSize = 20;
inline constexpr size_t kAnswerSize = 8;
inline constexpr uint32_t kMaxPathBytes = 4096;
// Answer of a player that is still starting (it has no engine yet).
inline constexpr int32_t kAnswerStarting = -2;

struct Request {
  uint32_t message = 0;
  int32_t first = 0;
  int32_t second = 0;
  std::string path;  // 1083: the device or image of the named drive, may be empty
};

namespace detail {
inline void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i) & 0xFF));
}
inline uint32_t Get32(std::string_view in, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + static_cast<size_t>(i)])) << (8 * i);
  return v;
}
}  // namespace detail

inline std::string EncodeRequest(const Request& request) {
  std::string out(kMagic, 4);
  detail::Put32(&out, request.message);
  detail::Put32(&out, static_cast<uint32_t>(request.first));
  detail::Put32(&out, static_cast<uint32_t>(request.second));
  detail::Put32(&out, static_cast<uint32_t>(request.path.size()));
  out += request.path;
  return out;
}

enum class Decoded { kNeedMore, kBad, kComplete };

// Reads one request from the front of buffer; *consumed gets its size.
inline Decoded DecodeRequest(std::string_view buffer, Request* request, size_t* consumed) {
  const size_t have = buffer.size() < 4 ? buffer.size() : 4;
  if (std::memcmp(buffer.data(), kMagic, have) != 0) return Decoded::kBad;
  if (buffer.size() < kRequestHeaderSize) return Decoded::kNeedMore;
  const uint32_t message = detail::Get32(buffer, 4);
  const uint32_t length = detail::Get32(buffer, 16);
  if (length > kMaxPathBytes ||
      (message != kMessageState && message != kMessagePlayRequest && message != kMessageRemote)) {
    return Decoded::kBad;
  }
  if (buffer.size() < kRequestHeaderSize + length) return Decoded::kNeedMore;
  request->message = message;
  request->first = static_cast<int32_t>(detail::Get32(buffer, 8));
  request->second = static_cast<int32_t>(detail::Get32(buffer, 12));
  request->path.assign(buffer.substr(kRequestHeaderSize, length));
  *consumed = kRequestHeaderSize + length;
  return Decoded::kComplete;
}

inline std::string EncodeAnswer(int32_t result) {
  std::string out(kMagic, 4);
  detail::Put32(&out, static_cast<uint32_t>(result));
  return out;
}

// The user's runtime folder ($XDG_RUNTIME_DIR), else a private folder
// /tmp/vantrel-<uid> made with mode 0700. Empty when neither is safely the
// user's own (wrong owner, open to others, a symbolic link).
inline std::string RuntimeFolder() {
  auto own_private_dir = [](const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
  };
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    if (own_private_dir(runtime)) return runtime;
  }
  const std::string fallback = "/tmp/vantrel-" + std::to_string(getuid());
  mkdir(fallback.c_str(), 0700);
  return own_private_dir(fallback) ? fallback : std::string();
}

inline std::string SocketPath() {
  const std::string folder = RuntimeFolder();
  return folder.empty() ? std::string() : folder + "/" + kSocketName;
}

inline bool PeerIsSameUser(int fd) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == getuid();
}

enum class Connected { kYes, kNoPlayer, kStale, kFailed };

// Connects to the socket at path; on kYes *fd is the connected socket.
// kNoPlayer: nothing there; kStale: a socket file nobody listens on.
inline Connected ConnectToPlayer(const std::string& path, int* fd) {
  *fd = -1;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) return Connected::kFailed;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return Connected::kFailed;
  if (connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    close(s);
    if (error == ENOENT) return Connected::kNoPlayer;
    if (error == ECONNREFUSED) return Connected::kStale;
    return Connected::kFailed;
  }
  if (!PeerIsSameUser(s)) {
    close(s);
    return Connected::kFailed;
  }
  *fd = s;
  return Connected::kYes;
}

// Sends one request on a connected socket and waits up to timeout_ms for
// its answer. false when the player did not answer.
inline bool Exchange(int fd, const Request& request, int timeout_ms, int32_t* answer) {
  const std::string frame = EncodeRequest(request);
  size_t sent = 0;
  while (sent < frame.size()) {
    const ssize_t n = send(fd, frame.data() + sent, frame.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  char reply[kAnswerSize];
  size_t got = 0;
  while (got < kAnswerSize) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeout_ms) <= 0) return false;
    const ssize_t n = recv(fd, reply + got, kAnswerSize - got, 0);
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  if (std::memcmp(reply, kMagic, 4) != 0) return false;
  *answer = static_cast<int32_t>(detail::Get32(std::string_view(reply, kAnswerSize), 4));
  return true;
}

enum class Sent { kAnswered, kNoPlayer, kFailed };

// Connects, sends, waits for the answer, closes.
inline Sent SendToPlayer(const Request& request, int timeout_ms, int32_t* answer,
                         const std::string& path = SocketPath()) {
  int fd = -1;
  const Connected connected = ConnectToPlayer(path, &fd);
  if (connected == Connected::kNoPlayer || connected == Connected::kStale) return Sent::kNoPlayer;
  if (connected != Connected::kYes) return Sent::kFailed;
  const bool ok = Exchange(fd, request, timeout_ms, answer);
  close(fd);
  return ok ? Sent::kAnswered : Sent::kFailed;
}

}  // namespace tunebay::instance
