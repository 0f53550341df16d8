#include "tunebay/instance_server.h"

#include <QLocalSocket>
#include <QTimer>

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
constexpr qint64 kMostQueuedAnswerBytes = 64 * static_cast<qint64>(instance::kAnswerSize);
constexpr qint64 kLargestFrame = instance::kRequestHeaderSize + instance::kMaxPathBytes;

void Drop(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}
}  // namespace

InstanceServer::InstanceServer(QObject* parent) : QObject(parent) {
  connect(&server_, &QLocalServer::newConnection, this, &InstanceServer::Accept);
}

InstanceServer::~InstanceServer() { Close(); }

bool InstanceServer::Listen(const std::string& path) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.setMaxPendingConnections(kMaxConnections);
  if (!server_.listen(QString::fromStdString(path))) return false;
  path_ = path;
  return true;
}

void InstanceServer::Close() {
  if (!server_.isListening()) return;
  server_.close();  // removes the socket file
  path_.clear();
}

void InstanceServer::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (connections_ >= kMaxConnections ||
        !instance::PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    ++connections_;
    socket->setParent(this);
    // Qt holds at most one frame of a client; the rest waits in the kernel.
    socket->setReadBufferSize(kLargestFrame);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    deadline->start(kFrameTimeoutMs);
    connect(deadline, &QTimer::timeout, socket, [socket] { Drop(socket); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QObject::destroyed, this, [this] { --connections_; });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, deadline] { Read(socket, deadline); });
    connect(socket, &QLocalSocket::bytesWritten, this, [this, socket, deadline] { Read(socket, deadline); });
  }
}

void InstanceServer::Read(QLocalSocket* socket, QTimer* deadline) {
  while (socket->state() == QLocalSocket::ConnectedState &&
         socket->bytesToWrite() < kMostQueuedAnswerBytes) {
    const QByteArray buffer = socket->peek(kLargestFrame);
    instance::Request request;
    size_t consumed = 0;
    const instance::Decoded decoded = instance::DecodeRequest(
        std::string_view(buffer.constData(), static_cast<size_t>(buffer.size())), &request, &consumed);
    if (decoded == instance::Decoded::kBad) {
      Drop(socket);
      return;
    }
    if (decoded == instance::Decoded::kNeedMore) return;
    socket->skip(static_cast<qint64>(consumed));
    deadline->start(kFrameTimeoutMs);  // the next frame's time begins
    const int32_t answer = handler_ ? handler_(request) : instance::kAnswerStarting;
    const std::string frame = instance::EncodeAnswer(answer);
    socket->write(frame.data(), static_cast<qint64>(frame.size()));
    socket->flush();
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
