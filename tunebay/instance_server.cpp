#include "tunebay/instance_server.h"

#include <memory>

#include "platform/sync/named_mutex.h"

namespace tunebay {

namespace {
// Each request frame must be complete within this time of the connection's
// start or of the previous frame; bytes that trickle in do not extend it.
constexpr int kFrameTimeoutMs = 5000;
constexpr int kMaxConnections = 16;
// Answers waiting for a client that does not read them: past this many bytes
// no further request is taken from it (and the kernel's buffers stop it).
constexpr size_t kMostQueuedAnswerBytes = 64 * instance::kAnswerSize;
constexpr size_t kLargestFrame = instance::kRequestHeaderSize + instance::kMaxPathBytes;
}  // namespace

// One accepted client. It holds at most one frame of the client's bytes; the
// rest waits in the kernel. Closing it (a bad frame, the deadline, the
// client gone) deletes it later, and never while a handler runs: a handler
// may run a nested event loop, which must not delete the connection under
// its feet nor read the next frame before this one is answered.
class InstanceServer::Connection : public QObject {
 public:
  Connection(int fd, InstanceServer* server)
      : QObject(server),
        fd_(fd),
        server_(server),
        readable_(fd, QSocketNotifier::Read),
        writable_(fd, QSocketNotifier::Write) {
    writable_.setEnabled(false);
    connect(&readable_, &QSocketNotifier::activated, this, [this] { Receive(); });
    connect(&writable_, &QSocketNotifier::activated, this, [this] { Send(); });
    deadline_.setSingleShot(true);
    connect(&deadline_, &QTimer::timeout, this, [this] { Shut(); });
    deadline_.start(kFrameTimeoutMs);
  }
  ~Connection() override { CloseSocket(); }

  // True when the client has closed its end, whether or not the event loop
  // has told this connection yet.
  bool PeerGone() const {
    pollfd p{fd_, 0, 0};
    return open() && poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR)) != 0;
  }

  void Shut() {
    if (!open()) return;
    CloseSocket();
    if (!busy_) deleteLater();
  }

 private:
  bool open() const { return fd_ >= 0; }

  void CloseSocket() {
    if (!open()) return;
    readable_.setEnabled(false);
    writable_.setEnabled(false);
    deadline_.stop();
    close(fd_);
    fd_ = -1;
    --server_->connections_;
  }

  void Receive() {
    if (!open() || busy_) return;
    const size_t room = kLargestFrame - in_.size();
    if (room > 0) {
      char bytes[kLargestFrame];
      const ssize_t n = recv(fd_, bytes, room, 0);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return Shut();
      if (n > 0) in_.append(bytes, static_cast<size_t>(n));
    }
    Answer();
  }

  // Answers the complete frames held, as long as the client reads its answers.
  void Answer() {
    busy_ = true;
    readable_.setEnabled(false);
    while (open() && out_.size() < kMostQueuedAnswerBytes) {
      instance::Request request;
      size_t consumed = 0;
      const instance::Decoded decoded = instance::DecodeRequest(in_, &request, &consumed);
      if (decoded == instance::Decoded::kBad) {
        Shut();
        break;
      }
      if (decoded == instance::Decoded::kNeedMore) break;
      in_.erase(0, consumed);
      deadline_.start(kFrameTimeoutMs);  // the next frame's time begins
      const int32_t answer = server_->handler_ ? server_->handler_(request) : instance::kAnswerStarting;
      out_ += instance::EncodeAnswer(answer);
      Send();
    }
    busy_ = false;
    if (!open()) {
      deleteLater();
      return;
    }
    readable_.setEnabled(out_.size() < kMostQueuedAnswerBytes);
  }

  void Send() {
    while (open() && !out_.empty()) {
      const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL);
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
      if (n <= 0) return Shut();
      out_.erase(0, static_cast<size_t>(n));
    }
    if (!open()) return;
    writable_.setEnabled(!out_.empty());
    // Room again for answers: take the frames that waited meanwhile.
    if (!busy_ && !readable_.isEnabled() && out_.size() < kMostQueuedAnswerBytes) {
      readable_.setEnabled(true);
      Answer();
    }
  }

  int fd_;
  InstanceServer* server_;  // counts the open connections
  QSocketNotifier readable_;
  QSocketNotifier writable_;
  QTimer deadline_;
  std::string in_;   // the start of the next frame
  std::string out_;  // answers the client has not taken yet
  bool busy_ = false;  // answering: a nested event loop must not read on
};

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {}

InstanceServer::~InstanceServer() {
  Close();
  // The connections (the only children) go first: they count themselves off.
  const QObjectList connections = children();
  qDeleteAll(connections);
}

void InstanceServer::CloseGoneConnections() {
  for (QObject* child : children()) {
    auto* connection = static_cast<Connection*>(child);
    if (connection->PeerGone()) connection->Shut();
  }
}

bool InstanceServer::Listen(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (listening() || path.empty() || path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  // The runtime folder is the user's alone; the file is made so as well.
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return false;
  }
  if (chmod(path.c_str(), 0700) != 0 || listen(fd, kMaxConnections) != 0) {
    close(fd);
    unlink(path.c_str());
    return false;
  }
  listen_fd_ = fd;
  path_ = path;
  incoming_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(incoming_.get(), &QSocketNotifier::activated, this, &InstanceServer::Accept);
  return true;
}

void InstanceServer::Close() {
  if (!listening()) return;
  incoming_.reset();
  close(listen_fd_);
  listen_fd_ = -1;
  unlink(path_.c_str());
  path_.clear();
}

void InstanceServer::Accept() {
  while (listening()) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // Out of descriptors: the connection waits in the kernel; try again
      // in a second rather than being woken for it at once, over and over.
      if (errno == EMFILE || errno == ENFILE) {
        incoming_->setEnabled(false);
        QTimer::singleShot(1000, this, [this] {
          if (incoming_) incoming_->setEnabled(true);
        });
      }
      return;  // else none waiting (or the client gave up)
    }
    // Clients that have hung up may not have been noticed yet.
    if (connections_ >= kMaxConnections) CloseGoneConnections();
    if (connections_ >= kMaxConnections || !instance::PeerIsSameUser(fd)) {
      close(fd);
      continue;
    }
    ++connections_;
    new Connection(fd, this);
  }
}

InstanceRole ClaimInstance(InstanceServer* server, const std::string& path) {
  if (path.empty()) return InstanceRole::kFailed;
  std::unique_ptr<vantrel::sync::NamedMutex> mutex;
  if (FAILED(vantrel::sync::NamedMutex::Open(std::string(instance::kSocketName) + ".claim", &mutex))) {
    return InstanceRole::kFailed;
  }
  mutex->Lock();
  InstanceRole role = InstanceRole::kFailed;
  int fd = -1;
  switch (instance::ConnectToPlayer(path, &fd)) {
    case instance::Connected::kYes:
      close(fd);
      role = InstanceRole::kSecond;
      break;
    case instance::Connected::kStale:
      unlink(path.c_str());
      [[fallthrough]];
    case instance::Connected::kNoPlayer:
      role = server->Listen(path) ? InstanceRole::kFirst : InstanceRole::kFailed;
      break;
    case instance::Connected::kFailed:
      break;
  }
  mutex->Unlock();
  return role;
}

}  // namespace tunebay
