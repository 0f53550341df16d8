// The first player's end of the instance socket: listens at the socket path,
// accepts up to 16 connections of the same user at once, reads request
// frames and answers each through the handler. A connection that sends
// anything but well-formed frames, or does not complete a frame within five
// seconds of connecting or of its previous frame, is closed; one that leaves
// its answers unread is not read from until it reads them. The player
// carries on in every case.
//
// Plain sockets watched by the event loop (Qt Core only): the player does
// without Qt's network library and the Kerberos and proxy libraries it maps.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "tunebay/instance_protocol.h"

namespace tunebay {

class InstanceServer : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<int32_t(const instance::Request&)>;

  explicit InstanceServer(QObject* parent = nullptr);
  ~InstanceServer() override;

  // Listens at path; a file already there must have been removed (see
  // ClaimInstance). false when the socket cannot be made.
  bool Listen(const std::string& path);
  // Stops listening and removes the socket file; open connections stay.
  void Close();
  // Until a handler is set, every request gets kAnswerStarting.
  void SetHandler(Handler handler) { handler_ = std::move(handler); }
  bool listening() const { return listen_fd_ >= 0; }

 private:
  class Connection;
  void Accept();
  void CloseGoneConnections();

  int listen_fd_ = -1;
  std::unique_ptr<QSocketNotifier> incoming_;
  Handler handler_;
  std::string path_;
  int connections_ = 0;  // accepted and not yet closed (children, all of them)
};

enum class InstanceRole { kFirst, kSecond, kFailed };

// Decides under a named lock whether this process is the first player: a
// player answering at the socket path makes it the second; a socket file
// that nobody answers (left by a crashed player) is removed and replaced.
InstanceRole ClaimInstance(InstanceServer* server, const std::string& path);

}  // namespace tunebay
