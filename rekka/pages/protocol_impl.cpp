#include "rekka/pages/protocol_impl.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <utility>

#include "platform/com/ref.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"
#include "rekka/pages/page_generator.h"
#include "rekka/pages/pages_runtime.h"
#include "rekka/wide_name.h"

namespace rekka::pages {

namespace {

using vantrel::com::Ref;

constexpr char kTemplateKey[] = "SOFTWARE\\Vantrel\\Rekka\\Template";
constexpr char kTemplateValue[] = "TemplateDir";
constexpr DWORD kPageComplete =
    BSCF_FIRSTDATANOTIFICATION | BSCF_LASTDATANOTIFICATION | BSCF_DATAFULLYAVAILABLE;

void ReportPage(IInternetProtocolSink* sink, size_t size) {
  if (!sink) return;
  if (size > 0) {
    auto length = static_cast<uint32_t>(std::min<size_t>(size, 0xFFFFFFFFu));
    sink->ReportData(kPageComplete, length, length);
    sink->ReportResult(S_OK, 0, nullptr);
  } else {
    sink->ReportResult(INET_E_DATA_NOT_AVAILABLE, 0, nullptr);
  }
}

}  // namespace

std::string TemplateFolder() {
  std::string dir;
  HRESULT hr = vantrel::registry::GetString(vantrel::registry::Hive::LocalMachine, kTemplateKey,
                                            kTemplateValue, &dir);
  if (SUCCEEDED(hr) && !dir.empty()) {
    if (dir.back() != '/') dir.push_back('/');
    return dir;
  }
  std::string library = vantrel::com::this_module::Path();
  size_t slash = library.rfind('/');
  dir = slash == std::string::npos ? std::string("./") : library.substr(0, slash + 1);
  dir += "template/";
  // Installed, the library sits in a private library folder and the
  // templates in the shared data folder.
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error) && std::filesystem::is_directory(VANTREL_TEMPLATE_DIR, error)) {
    return VANTREL_TEMPLATE_DIR;
  }
  return dir;
}

CProtocolImpl::CProtocolImpl() : template_dir_(TemplateFolder()) {}

HRESULT CProtocolImpl::Start(const OLECHAR* url, IInternetProtocolSink* sink,
                             IInternetBindInfo* /*bind_info*/, DWORD /*flags*/,
                             HANDLE_PTR /*reserved*/) {
  return Guarded([&]() -> HRESULT {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (has_output_) return E_UNEXPECTED;
      has_output_ = true;
    }
    PageAddress address;
    std::string utf8 = url ? vantrel::text::Utf16ToUtf8(WideView(url)) : std::string();
    if (!url || FAILED(ParsePageAddress(utf8, &address))) {
      std::lock_guard<std::mutex> lock(mutex_);
      has_output_ = false;
      return INET_E_INVALID_URL;
    }
    if (address.kind == PageKind::kIndex || address.kind == PageKind::kLetter) {
      StartListPage(address, sink);
      return S_OK;
    }
    std::string page;
    GeneratePage(address, template_dir_, &PagesRuntime::Get(), &page, read_only_);
    size_t size = Publish(std::move(page));
    if (size == 0) return INET_E_DATA_NOT_AVAILABLE;
    ReportPage(sink, size);
    return S_OK;
  });
}

void CProtocolImpl::StartListPage(const PageAddress& address, IInternetProtocolSink* sink) {
  // The worker holds this object (its output) and the sink until it has
  // reported, whatever the caller releases meanwhile.
  Ref<CProtocolImpl> self = Ref<CProtocolImpl>::Share(this);
  Ref<IInternetProtocolSink> kept = Ref<IInternetProtocolSink>::Share(sink);
  PagesRuntime& runtime = PagesRuntime::Get();
  runtime.StartWorker([self, kept, address, &runtime]() {
    std::string page;
    Guarded([&] { return GeneratePage(address, self->template_dir_, &runtime, &page, self->read_only_); });
    size_t size = self->Publish(std::move(page));
    ReportPage(kept.Get(), size);
  });
}

size_t CProtocolImpl::Publish(std::string page) {
  std::lock_guard<std::mutex> lock(mutex_);
  output_ = std::move(page);
  position_ = 0;
  ready_ = true;
  return output_.size();
}

HRESULT CProtocolImpl::Continue(PROTOCOLDATA*) { return E_NOTIMPL; }
HRESULT CProtocolImpl::Abort(HRESULT, DWORD) { return S_OK; }
HRESULT CProtocolImpl::Terminate(DWORD) { return S_OK; }
HRESULT CProtocolImpl::Suspend() { return E_NOTIMPL; }
HRESULT CProtocolImpl::Resume() { return E_NOTIMPL; }

HRESULT CProtocolImpl::Read(void* buffer, uint32_t size, uint32_t* read) {
  if (!buffer || size == 0 || !read) return E_INVALIDARG;
  *read = 0;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!has_output_) return E_UNEXPECTED;
  if (!ready_) return E_PENDING;  // a list page still being made
  size_t n = std::min<size_t>(size, output_.size() - position_);
  std::memcpy(buffer, output_.data() + position_, n);
  position_ += n;
  *read = static_cast<uint32_t>(n);
  return n > 0 ? S_OK : S_FALSE;
}

HRESULT CProtocolImpl::Seek(int64_t, DWORD, uint64_t*) { return E_NOTIMPL; }
HRESULT CProtocolImpl::LockRequest(DWORD) { return S_OK; }
HRESULT CProtocolImpl::UnlockRequest() { return S_OK; }

HRESULT CProtocolImpl::ParseUrl(const OLECHAR*, DWORD, DWORD, OLECHAR*, DWORD, DWORD*, DWORD) {
  return E_NOTIMPL;
}
HRESULT CProtocolImpl::CombineUrl(const OLECHAR*, const OLECHAR*, DWORD, OLECHAR*, DWORD, DWORD*,
                                  DWORD) {
  return E_NOTIMPL;
}
HRESULT CProtocolImpl::CompareUrl(const OLECHAR*, const OLECHAR*, DWORD) { return E_NOTIMPL; }

HRESULT CProtocolImpl::QueryInfo(const OLECHAR*, DWORD option, DWORD, void* buffer, DWORD size,
                                 DWORD* written, DWORD) {
  if (!written) return E_INVALIDARG;
  DWORD answer;
  if (option == QUERY_CAN_NAVIGATE || option == QUERY_USES_NETWORK) {
    answer = 1;
  } else if (option == QUERY_IS_INSTALLEDENTRY) {
    answer = 0;
  } else {
    return INET_E_QUERYOPTION_UNKNOWN;
  }
  if (size < sizeof answer) return S_FALSE;
  if (!buffer) return E_INVALIDARG;
  std::memcpy(buffer, &answer, sizeof answer);
  *written = sizeof answer;
  return S_OK;
}

}  // namespace rekka::pages
