#include "tools/rekkatool/page_command.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>

#include "include/class_ids.h"
#include "include/protocol.h"
#include "platform/com/component.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"
#include "tools/rekkatool/catalogue_access.h"

namespace rekkatool {

namespace {

using vantrel::com::Ref;

// Waits for the handler's result, which list pages report from a thread of
// their own.
class WaitingSink final
    : public vantrel::com::Object<
          WaitingSink, vantrel::com::Implements<IInternetProtocolSink, IID_IInternetProtocolSink>> {
 public:
  HRESULT Switch(PROTOCOLDATA*) override { return E_NOTIMPL; }
  HRESULT ReportProgress(uint32_t, const OLECHAR*) override { return S_OK; }
  HRESULT ReportData(DWORD, uint32_t, uint32_t) override { return S_OK; }
  HRESULT ReportResult(HRESULT result, DWORD, const OLECHAR*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    result_ = result;
    done_ = true;
    reported_.notify_all();
    return S_OK;
  }
  HRESULT Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    reported_.wait(lock, [&] { return done_; });
    return result_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable reported_;
  bool done_ = false;
  HRESULT result_ = E_FAIL;
};

const char* Explain(HRESULT hr) {
  switch (hr) {
    case INET_E_INVALID_URL:
      return "not a page address";
    case INET_E_DATA_NOT_AVAILABLE:
      return "no such page (catalogue or disc not found)";
    case REGDB_E_CLASSNOTREG:
      return "the catalogue server is not registered";
    default:
      return "failed";
  }
}

int NoPage(const std::string& address, HRESULT hr) {
  std::fprintf(stderr, "rekkatool: %s: %s (0x%08X)\n", address.c_str(), Explain(hr),
               static_cast<unsigned>(hr));
  return 1;
}

}  // namespace

int CmdPage(const CommandLine& c) {
  const std::string& address = c.catalogue;  // the one argument of this command
  if (!c.arguments.empty()) {
    std::fprintf(stderr, "rekkatool: usage: rekkatool page ADDRESS\n");
    return 2;
  }
  Ref<IInternetProtocol> handler;
  HRESULT hr = CreateRekkaObject(CLSID_RekkaProtocol, IID_IInternetProtocol, handler.PutVoid());
  if (FAILED(hr)) return NoPage(address, hr);
  WaitingSink* made = nullptr;
  hr = WaitingSink::NewObject(&made);
  if (FAILED(hr)) return NoPage(address, hr);
  Ref<WaitingSink> sink = Ref<WaitingSink>::Adopt(made);
  std::u16string wide = vantrel::text::Utf8ToUtf16(address);
  hr = handler->Start(wide.c_str(), sink.Get(), nullptr, 0, 0);
  if (SUCCEEDED(hr)) hr = sink->Wait();
  if (FAILED(hr)) return NoPage(address, hr);
  char buffer[16384];
  uint32_t got = 0;
  while (handler->Read(buffer, sizeof buffer, &got) == S_OK) {
    if (std::fwrite(buffer, 1, got, stdout) != got) return 1;
  }
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace rekkatool
