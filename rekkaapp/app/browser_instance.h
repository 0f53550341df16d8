// One browser per user session. The first browser holds the named mutex
// "Tunebay Database Browser Mutex Object" for its life and listens on a
// local socket in the user's runtime folder; a second start finds the mutex
// taken, hands its request (a disc to show, a page, or only "come forward")
// to the first through the socket and ends. A socket left by a browser that
// died is replaced: whoever holds the mutex owns the socket name.
#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>

#include "platform/sync/named_mutex.h"

namespace rekkaapp {

class BrowserInstance : public QObject {
  Q_OBJECT

 public:
  explicit BrowserInstance(QObject* parent = nullptr);
  ~BrowserInstance() override;

  enum class Role { kFirst, kSecond, kFailed };
  Role Claim();

  // From a second start: tells the first browser; false when none answered.
  static bool HandOver(uint32_t entry, const QString& page);
  static QString SocketPath();

 signals:
  // entry 0 and page empty: only come forward.
  void requestReceived(quint32 entry, const QString& page);

 private:
  void ReadRequest();

  std::unique_ptr<vantrel::sync::NamedMutex> mutex_;
  bool owned_ = false;
  QLocalServer server_;
};

}  // namespace rekkaapp
