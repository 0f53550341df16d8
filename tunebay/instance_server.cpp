#include "tunebay/instance_server.h"

#include <QLocalSocket>
#include <QTimer>
#include <QVariant>

#include <memory>

#include "platform/sync/named_mutex.h"

namespace tunebay {

namespace {
constexpr int kIdleTimeoutMs = 5000;
constexpr int kMaxConnections = 16;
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
    const int open = static_cast<int>(findChildren<QLocalSocket*>().size());
    if (open > kMaxConnections || !instance::PeerIsSameUser(static_cast<int>(socket->socketDescriptor()))) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    socket->setParent(this);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->start(kIdleTimeoutMs);
    connect(idle, &QTimer::timeout, socket, [socket] { socket->abort(); });
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, idle] {
      idle->start(kIdleTimeoutMs);
      Read(socket);
    });
  }
}

void InstanceServer::Read(QLocalSocket* socket) {
  QByteArray buffer = socket->property("pending").toByteArray() + socket->readAll();
  for (;;) {
    instance::Request request;
    size_t consumed = 0;
    const instance::Decoded decoded = instance::DecodeRequest(
        std::string_view(buffer.constData(), static_cast<size_t>(buffer.size())), &request, &consumed);
    if (decoded == instance::Decoded::kBad) {
      socket->abort();
      return;
    }
    if (decoded == instance::Decoded::kNeedMore) break;
    buffer.remove(0, static_cast<qsizetype>(consumed));
    const int32_t answer = handler_ ? handler_(request) : instance::kAnswerStarting;
    const std::string frame = instance::EncodeAnswer(answer);
    socket->write(frame.data(), static_cast<qint64>(frame.size()));
    socket->flush();
  }
  socket->setProperty("pending", buffer);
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
