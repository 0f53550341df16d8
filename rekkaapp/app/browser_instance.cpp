#include "rekkaapp/app/browser_instance.h"

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace rekkaapp {

namespace {

constexpr char kMutexName[] = "Tunebay Database Browser Mutex Object";

// One line: "show <entry hex> <page address or nothing>".
QByteArray RequestLine(uint32_t entry, const QString& page) {
  return "show " + QByteArray::number(entry, 16) + " " + page.toUtf8() + "\n";
}

}  // namespace

BrowserInstance::BrowserInstance(QObject* parent) : QObject(parent) {
  connect(&server_, &QLocalServer::newConnection, this, &BrowserInstance::ReadRequest);
}

BrowserInstance::~BrowserInstance() {
  server_.close();
  if (owned_) mutex_->Unlock();
}

QString BrowserInstance::SocketPath() {
  QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) folder = QDir::tempPath();
  return QDir(folder).filePath(QStringLiteral("vantrel-rekka-browser"));
}

BrowserInstance::Role BrowserInstance::Claim() {
  if (FAILED(vantrel::sync::NamedMutex::Open(kMutexName, &mutex_))) return Role::kFailed;
  bool acquired = false;
  if (FAILED(mutex_->TryLock(&acquired))) return Role::kFailed;
  if (!acquired) return Role::kSecond;
  owned_ = true;
  QLocalServer::removeServer(SocketPath());
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  return server_.listen(SocketPath()) ? Role::kFirst : Role::kFailed;
}

bool BrowserInstance::HandOver(uint32_t entry, const QString& page) {
  // The first browser may be starting still: give it two seconds to listen.
  for (int attempt = 0; attempt < 20; ++attempt) {
    QLocalSocket socket;
    socket.connectToServer(SocketPath());
    if (socket.waitForConnected(200)) {
      socket.write(RequestLine(entry, page));
      socket.waitForBytesWritten(1000);
      // The answer tells that the request was taken.
      return socket.waitForReadyRead(2000) && socket.readLine().startsWith("ok");
    }
    QThread::msleep(100);
  }
  return false;
}

void BrowserInstance::ReadRequest() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > 8192) socket->abort();
        return;
      }
      QByteArray line = socket->readLine(8192).trimmed();
      QList<QByteArray> parts = line.split(' ');
      if (parts.size() < 2 || parts[0] != "show") {
        socket->abort();
        return;
      }
      bool ok = false;
      uint32_t entry = parts[1].toUInt(&ok, 16);
      QString page = parts.size() > 2 ? QString::fromUtf8(line.mid(parts[0].size() + parts[1].size() + 2)) : QString();
      socket->write("ok\n");
      socket->flush();
      emit requestReceived(ok ? entry : 0, page);
    });
  }
}

}  // namespace rekkaapp
