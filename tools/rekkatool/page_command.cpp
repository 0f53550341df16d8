#include "tools/rekkatool/page_command.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "include/class_ids.h"
#include "include/protocol.h"
#include "platform/com/create.h"
#include "platform/com/ref.h"
#include "platform/text/utf.h"

namespace rekkatool {

namespace {

using vantrel::com::Ref;

// Waits for the handler's result, which list pages report from a thread of
// their own.
class WaitingSink final : public IInternetProtocolSink {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid != IID_IUnknown && iid != IID_IInternetProtocolSink) return E_NOINTERFACE;
    *object = static_cast<IInternetProtocolSink*>(this);
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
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
  ~WaitingSink() = default;
  std::atomic<ULONG> refs_{1};
  std::mutex mutex_;
  std::condition_variable reported_;
  bool done_ = false;
  HRESULT result_ = E_FAIL;
};

// lib/librekka.so beside bin/rekkatool, for a server not registered yet.
HRESULT CreateHandlerBesideTool(Ref<IInternetProtocol>* handler) {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return REGDB_E_CLASSNOTREG;
  self[n] = '\0';
  std::filesystem::path library =
      std::filesystem::path(self).parent_path().parent_path() / "lib" / "librekka.so";
  void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);  // kept for the process
  if (!loaded) return REGDB_E_CLASSNOTREG;
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(loaded, "DllGetClassObject"));
  if (!get) return CO_E_ERRORINDLL;
  Ref<IClassFactory> factory;
  HRESULT hr = get(CLSID_RekkaProtocol, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, IID_IInternetProtocol, handler->PutVoid());
}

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
  HRESULT hr = CoCreateInstance(CLSID_RekkaProtocol, nullptr, CLSCTX_INPROC_SERVER,
                                IID_IInternetProtocol, handler.PutVoid());
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND) hr = CreateHandlerBesideTool(&handler);
  if (FAILED(hr)) return NoPage(address, hr);
  Ref<WaitingSink> sink = Ref<WaitingSink>::Adopt(new WaitingSink);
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
