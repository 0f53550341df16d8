// One page asked of a pluggable protocol handler ("rekka:" pages). The
// handler may answer at once (disc and track pages: done() is true when
// Start returns) or later from a thread of its own (index and letter
// pages): its report is handed to this object's thread as a queued call, so
// the caller never waits. A fetch that is dropped before the report comes
// simply never hears of it.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "include/protocol.h"
#include "platform/com/ref.h"

using ProtocolFactory = std::function<HRESULT(IInternetProtocol** handler)>;

class CPageFetch : public QObject {
  Q_OBJECT

 public:
  CPageFetch(ProtocolFactory factory, QObject* parent = nullptr);
  ~CPageFetch() override;

  // Starts loading address (once per object).
  void Start(const QString& address);
  const QString& address() const { return address_; }
  bool done() const { return done_; }
  // S_OK with the page, or why there is none.
  HRESULT result() const { return result_; }
  const QByteArray& page() const { return page_; }

 signals:
  void finished();

 private:
  struct Channel;
  class Sink;
  void Reported(HRESULT result);
  void Finish(HRESULT result);

  ProtocolFactory factory_;
  std::shared_ptr<Channel> channel_;
  vantrel::com::Ref<IInternetProtocol> handler_;
  QString address_;
  bool done_ = false;
  HRESULT result_ = E_PENDING;
  QByteArray page_;
};
