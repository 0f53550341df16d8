/*
 * Loads one page through a protocol handler. Start gives the handler a sink, whose report is
 * stored in the shared channel and queued to the fetch; the fetch then reads the bytes and emits
 * finished. Start also checks the channel itself, so a report made during the call is used before
 * Start returns.
 */
#include "tunelib/kit/pageview/page_fetch.h"

#include <QMetaObject>
#include <mutex>

#include "platform/com/component.h"

// What the handler's thread and this object share: the object to tell, or
// null once it is gone, and whether the report has come.
struct CPageFetch::Channel {
  std::mutex mutex;
  CPageFetch* target = nullptr;
  bool reported = false;
  HRESULT result = E_PENDING;
};

// Holds the channel, not the fetch, so a report that comes after the fetch is gone still finds
// live memory.
class CPageFetch::Sink final
    : public vantrel::com::Object<
          Sink, vantrel::com::Implements<IInternetProtocolSink, IID_IInternetProtocolSink>> {
 public:
  void set_channel(std::shared_ptr<Channel> channel) { channel_ = std::move(channel); }

  HRESULT Switch(PROTOCOLDATA*) override { return E_NOTIMPL; }
  HRESULT ReportProgress(uint32_t, const OLECHAR*) override { return S_OK; }
  HRESULT ReportData(DWORD, uint32_t, uint32_t) override { return S_OK; }
  HRESULT ReportResult(HRESULT result, DWORD, const OLECHAR*) override {
    std::lock_guard<std::mutex> lock(channel_->mutex);
    if (channel_->reported) return S_OK;
    channel_->reported = true;
    channel_->result = result;
    if (CPageFetch* target = channel_->target) {
      QMetaObject::invokeMethod(
          target, [target, result] { target->Reported(result); }, Qt::QueuedConnection);
    }
    return S_OK;
  }

 private:
  std::shared_ptr<Channel> channel_;
};

CPageFetch::CPageFetch(ProtocolFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)), channel_(std::make_shared<Channel>()) {
  channel_->target = this;
}

CPageFetch::~CPageFetch() {
  // Waits out a report that is just being posted to this object; Qt drops calls already queued
  // along with their receiver.
  std::lock_guard<std::mutex> lock(channel_->mutex);
  channel_->target = nullptr;
}

void CPageFetch::Start(const QString& address) {
  address_ = address;
  HRESULT hr = factory_ ? factory_(handler_.Put()) : E_FAIL;
  if (FAILED(hr) || !handler_) {
    Finish(FAILED(hr) ? hr : E_FAIL);
    return;
  }
  Sink* made = nullptr;
  hr = Sink::NewObject(&made);
  if (FAILED(hr)) {
    Finish(hr);
    return;
  }
  auto sink = vantrel::com::Ref<Sink>::Adopt(made);
  sink->set_channel(channel_);
  std::u16string wide = address.toStdU16String();
  hr = handler_->Start(wide.c_str(), sink.Get(), nullptr, 0, 0);
  if (FAILED(hr)) {
    Finish(hr);
    return;
  }
  // A page made at once has been reported already: take it now.
  std::unique_lock<std::mutex> lock(channel_->mutex);
  if (channel_->reported) {
    HRESULT result = channel_->result;
    // Unlocked first: a slot on finished may delete this object, and the destructor takes the same
    // mutex.
    lock.unlock();
    Reported(result);
  }
}

void CPageFetch::Reported(HRESULT result) {
  // The queued call still arrives after Start has taken the report itself, and must not finish the
  // page twice.
  if (done_) return;
  if (SUCCEEDED(result)) {
    char buffer[65536];
    uint32_t got = 0;
    HRESULT hr;
    while ((hr = handler_->Read(buffer, sizeof buffer, &got)) == S_OK) {
      page_.append(buffer, static_cast<qsizetype>(got));
    }
    if (FAILED(hr)) result = hr;
    // S_FALSE ends the loop but can carry bytes: of 100000, 65536 may come with S_OK and the last
    // 34464 here.
    if (got > 0 && hr == S_FALSE) page_.append(buffer, static_cast<qsizetype>(got));
  }
  Finish(result);
}

void CPageFetch::Finish(HRESULT result) {
  done_ = true;
  result_ = result;
  handler_.Reset();
  emit finished();
}
