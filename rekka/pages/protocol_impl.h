// CProtocolImpl: the handler of "rekka:" addresses (class
// "Rekka.PluggableProtocolHandler"). One object serves one page: Start
// parses the address and makes the page, at once for disc and track pages,
// on a thread of its own for the index and letter pages, and tells the sink
// when the page is there; Read hands out its bytes. Safe to use from any
// thread; the sink may be told from the worker thread.
#pragma once

#include <mutex>
#include <string>

#include "include/catalogue_repair.h"
#include "include/class_ids.h"
#include "include/protocol.h"
#include "platform/com/component.h"
#include "rekka/pages/page_address.h"

namespace rekka::pages {

class CProtocolImpl final
    : public vantrel::com::Object<
          CProtocolImpl, vantrel::com::Implements<IInternetProtocol, IID_IInternetProtocol>,
          vantrel::com::AlsoAnswers<IInternetProtocolRoot, IID_IInternetProtocolRoot>,
          vantrel::com::Implements<IInternetProtocolInfo, IID_IInternetProtocolInfo>,
          vantrel::com::Implements<IRekkaPageOptions, IID_IRekkaPageOptions>> {
 public:
  // Reads the template folder: the registry value "TemplateDir" of
  // HKEY_LOCAL_MACHINE\SOFTWARE\Vantrel\Rekka\Template, else the folder of
  // this library followed by "template/".
  CProtocolImpl();
  ~CProtocolImpl() override = default;

  // IInternetProtocolRoot
  HRESULT Start(const OLECHAR* url, IInternetProtocolSink* sink, IInternetBindInfo* bind_info,
                DWORD flags, HANDLE_PTR reserved) override;
  HRESULT Continue(PROTOCOLDATA* data) override;
  HRESULT Abort(HRESULT reason, DWORD options) override;
  HRESULT Terminate(DWORD options) override;
  HRESULT Suspend() override;
  HRESULT Resume() override;
  // IInternetProtocol
  HRESULT Read(void* buffer, uint32_t size, uint32_t* read) override;
  HRESULT Seek(int64_t move, DWORD origin, uint64_t* new_position) override;
  HRESULT LockRequest(DWORD options) override;
  HRESULT UnlockRequest() override;
  // IInternetProtocolInfo
  HRESULT ParseUrl(const OLECHAR* url, DWORD action, DWORD flags, OLECHAR* result,
                   DWORD result_size, DWORD* result_length, DWORD reserved) override;
  HRESULT CombineUrl(const OLECHAR* base, const OLECHAR* relative, DWORD flags, OLECHAR* result,
                     DWORD result_size, DWORD* result_length, DWORD reserved) override;
  HRESULT CompareUrl(const OLECHAR* first, const OLECHAR* second, DWORD flags) override;
  HRESULT QueryInfo(const OLECHAR* url, DWORD option, DWORD flags, void* buffer, DWORD size,
                    DWORD* written, DWORD reserved) override;

  // IRekkaPageOptions
  HRESULT SetReadOnly(uint32_t read_only) override {
    read_only_ = read_only != 0;
    return S_OK;
  }

  const std::string& template_dir() const { return template_dir_; }

 private:
  // Stores the finished page; returns its size.
  size_t Publish(std::string page);
  void StartListPage(const PageAddress& address, IInternetProtocolSink* sink);

  std::string template_dir_;
  bool read_only_ = false;  // the catalogue is opened for reading only
  std::mutex mutex_;
  bool has_output_ = false;  // Start made the output (one page per object)
  bool ready_ = false;       // the page is complete
  std::string output_;
  size_t position_ = 0;
};

// The template folder as a new handler reads it (always ends in "/").
std::string TemplateFolder();

}  // namespace rekka::pages
