#include "rekkaapp/app/browser_instance.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLocalSocket>
#include <QThread>

namespace rekkaapp {

namespace {

constexpr char kMutexName[] = "Tunebay Database Browser Mutex Object";
constexpr char kSocketName[] = "vantrel-rekka-browser";
// A first browser may be between taking the mutex and listening.
constexpr int kConnectAttempts = 20;
// A first browser answers at once unless it is busy opening a catalogue.
constexpr int kFirstAnswerMs = 60000;
// A peer that connects and sends no request is not kept.
constexpr int kIdleConnectionMs = 10000;
constexpr int kFreeWatchMs = 100;

// The folder of the named mutex's lock files: $XDG_RUNTIME_DIR/vantrel, else
// /tmp/vantrel-<uid>; a real directory of the user's that no one else may
// write to.
QString PrivateFolder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  const QByteArray folder = runtime.startsWith('/')
                                ? runtime + "/vantrel"
                                : "/tmp/vantrel-" + QByteArray::number(::geteuid());
  ::mkdir(folder.constData(), 0700);
  struct stat st {};
  const bool safe = ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                    st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return safe ? QString::fromLocal8Bit(folder) : QString();
}

bool PeerIsSameUser(qintptr fd) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  return ::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 &&
         cred.uid == ::geteuid();
}

bool Connect(QLocalSocket* socket, const QString& path) {
  for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
    socket->connectToServer(path);
    if (socket->waitForConnected(200)) return true;
    socket->abort();
    QThread::msleep(100);
  }
  return false;
}

// The next answer line, or empty when the first browser went away or said
// nothing for timeout_ms (-1: as long as it lives).
QByteArray ReadAnswer(QLocalSocket* socket, int timeout_ms) {
  while (!socket->canReadLine()) {
    if (!socket->waitForReadyRead(timeout_ms) && !socket->canReadLine()) return {};
  }
  return socket->readLine(64).trimmed();
}

void Refuse(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

}  // namespace

BrowserInstance::BrowserInstance(QObject* parent) : QObject(parent) {
  connect(&server_, &QLocalServer::newConnection, this, &BrowserInstance::AcceptConnections);
  free_watch_.setInterval(kFreeWatchMs);
  connect(&free_watch_, &QTimer::timeout, this, [this] {
    if (!MayApplyNow()) return;
    free_watch_.stop();
    const char byte = 1;
    if (::write(wake_[1], &byte, 1) != 1) ApplyPending();
  });
}

BrowserInstance::~BrowserInstance() {
  free_watch_.stop();
  server_.close();
  if (owned_) mutex_->Unlock();
  // Only now that the mutex is free: a second start whose request was not
  // applied sees its connection end and tries to become the browser itself.
  for (const Pending& waiting : pending_) {
    if (waiting.socket) waiting.socket->abort();
  }
  wake_notifier_.reset();
  for (int fd : wake_) {
    if (fd >= 0) ::close(fd);
  }
}

QString BrowserInstance::SocketPath() {
  const QString folder = PrivateFolder();
  return folder.isEmpty() ? QString() : folder + '/' + kSocketName;
}

BrowserInstance::Role BrowserInstance::Claim() {
  if (FAILED(vantrel::sync::NamedMutex::Open(kMutexName, &mutex_))) return Role::kFailed;
  bool acquired = false;
  if (FAILED(mutex_->TryLock(&acquired))) return Role::kFailed;
  if (!acquired) return Role::kSecond;
  owned_ = true;
  const QString path = SocketPath();
  if (path.isEmpty()) return Role::kFailed;
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(path) ? Role::kFirst : Role::kFailed;
}

BrowserInstance::HandOverResult BrowserInstance::HandOver(const HandOverRequest& request) {
  const QString path = SocketPath();
  QLocalSocket socket;
  if (path.isEmpty() || !Connect(&socket, path)) return HandOverResult::kNotTaken;
  if (!PeerIsSameUser(socket.socketDescriptor())) return HandOverResult::kNoAnswer;
  socket.write(EncodeHandOver(request));
  socket.flush();
  QByteArray answer = ReadAnswer(&socket, kFirstAnswerMs);
  // Held until the first browser has its window and no dialog is up.
  while (answer == "wait") answer = ReadAnswer(&socket, -1);
  if (answer == "ok") return HandOverResult::kTaken;
  return socket.state() == QLocalSocket::ConnectedState ? HandOverResult::kNoAnswer
                                                        : HandOverResult::kNotTaken;
}

void BrowserInstance::SetReady(bool ready) {
  ready_ = ready;
  if (ready) {
    ApplyPending();
  } else {
    free_watch_.stop();
  }
}

void BrowserInstance::AcceptConnections() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    if (!PeerIsSameUser(socket->socketDescriptor())) {
      Refuse(socket);
      continue;
    }
    socket->setReadBufferSize(kMaxHandOverLine);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* idle = new QTimer(socket);
    idle->setSingleShot(true);
    connect(idle, &QTimer::timeout, socket, [socket] { Refuse(socket); });
    idle->start(kIdleConnectionMs);
    connect(socket, &QLocalSocket::readyRead, this,
            [this, socket, idle] { ReadRequest(socket, idle); });
    if (socket->bytesAvailable() > 0) ReadRequest(socket, idle);
  }
}

void BrowserInstance::ReadRequest(QLocalSocket* socket, QTimer* idle) {
  if (!socket->canReadLine()) {
    if (socket->bytesAvailable() >= kMaxHandOverLine) Refuse(socket);
    return;
  }
  // One request a connection; the rest of the line is the answer's.
  disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
  idle->stop();
  QByteArray line = socket->readLine(kMaxHandOverLine);
  HandOverRequest request;
  if (!line.endsWith('\n') || !DecodeHandOver(line.chopped(1), &request)) {
    Refuse(socket);
    return;
  }
  socket->write("wait\n");
  socket->flush();
  pending_.append({request, socket});
  ApplyPending();
}

bool BrowserInstance::MayApplyNow() const {
  // Not inside a dialog's or a menu's own event loop either: what runs the
  // dialog may still be using the catalogue after the dialog has closed.
  return ready_ && !applying_ && !(busy_ && busy_()) && !QApplication::activeModalWidget() &&
         !QApplication::activePopupWidget() && QThread::currentThread()->loopLevel() <= 1;
}

void BrowserInstance::ApplyPending() {
  while (!pending_.isEmpty()) {
    if (!MayApplyNow()) {
      if (ready_ && !applying_) WakeWhenFree();
      return;
    }
    const Pending next = pending_.takeFirst();
    applying_ = true;
    if (handler_) handler_(next.request);
    applying_ = false;
    if (next.socket) {
      next.socket->write("ok\n");
      next.socket->disconnectFromServer();
    }
  }
}

void BrowserInstance::WakeWhenFree() {
  if (!wake_notifier_) {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
      wake_[0] = wake_[1] = -1;
    } else {
      wake_notifier_ = std::make_unique<QSocketNotifier>(wake_[0], QSocketNotifier::Read);
      connect(wake_notifier_.get(), &QSocketNotifier::activated, this, [this] {
        char drained[16];
        while (::read(wake_[0], drained, sizeof drained) > 0) {
        }
        ApplyPending();
      });
    }
  }
  free_watch_.start();
}

}  // namespace rekkaapp
