// One browser per user session. The first browser holds the named mutex
// "Tunebay Database Browser Mutex Object" for its life and listens on a
// local socket in the user's private runtime folder; a second start finds
// the mutex taken, hands its request (a catalogue, a disc, a page, or only
// "come forward") to the first through the socket and ends once the first
// answers that it showed it. A socket left by a browser that died is
// replaced: whoever holds the mutex owns the socket name.
//
// The first answers "wait" as soon as a request is read and "ok" once it is
// applied. Requests wait until the main window is shown and are applied one
// at a time, in the order they came, never while a dialog, a menu or another
// request is running. A first that ends with requests still waiting closes
// their connections after it let go of the mutex, so that their second
// starts can become the browser themselves.
#pragma once

#include <QList>
#include <QLocalServer>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "platform/sync/named_mutex.h"
#include "rekkaapp/app/hand_over_request.h"

class QLocalSocket;

namespace rekkaapp {

class BrowserInstance : public QObject {
  Q_OBJECT

 public:
  using RequestHandler = std::function<void(const HandOverRequest&)>;

  explicit BrowserInstance(QObject* parent = nullptr);
  ~BrowserInstance() override;

  enum class Role { kFirst, kSecond, kFailed };
  Role Claim();

  enum class HandOverResult {
    kTaken,     // the first browser showed it
    kNotTaken,  // nobody listens, or the first ended before showing it
    kNoAnswer,  // a first browser is there but has not answered for a minute
  };
  // From a second start; blocks until the first answered or ended.
  static HandOverResult HandOver(const HandOverRequest& request);
  // The socket in the user's private runtime folder; empty when there is no
  // folder that is safely the user's own.
  static QString SocketPath();

  // Applies a request; may run dialogs of its own.
  void set_request_handler(RequestHandler handler) { handler_ = std::move(handler); }
  // True while the browser is in the middle of something that lets events
  // run (an import, a long expansion): a request then waits, as for a dialog.
  void set_busy_check(std::function<bool()> busy) { busy_ = std::move(busy); }
  // The main window is there (true) or going (false).
  void SetReady(bool ready);
  // Requests read and not yet applied.
  int pending() const { return static_cast<int>(pending_.size()); }

 private:
  struct Pending {
    HandOverRequest request;
    QPointer<QLocalSocket> socket;
  };

  void AcceptConnections();
  void ReadRequest(QLocalSocket* socket, QTimer* idle);
  bool MayApplyNow() const;
  void ApplyPending();
  void WakeWhenFree();

  std::unique_ptr<vantrel::sync::NamedMutex> mutex_;
  bool owned_ = false;
  bool ready_ = false;
  bool applying_ = false;
  QLocalServer server_;
  RequestHandler handler_;
  std::function<bool()> busy_;
  QList<Pending> pending_;
  // While a dialog is up the timer looks for its end; the wake pipe then
  // applies the requests from a socket notice, which the content tree's
  // progress pump leaves out, as it leaves out the requests' own sockets.
  QTimer free_watch_;
  int wake_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> wake_notifier_;
};

}  // namespace rekkaapp
