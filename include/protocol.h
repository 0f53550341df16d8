// Pluggable protocol interfaces: how a page view asks a protocol handler for
// the document behind an address ("rekka:..."), and how the handler hands
// the bytes back. The view creates the handler by its class id
// (CLSID_RekkaProtocol for "rekka:"), calls Start with the address and a
// sink of its own, waits for the sink's ReportData/ReportResult and then
// reads with Read until S_FALSE. A handler may report from another thread
// than the one that called Start; every method may be called from any thread.
//
// Texts are zero-terminated UTF-16 (OLECHAR) strings owned by the caller.
#pragma once

#include <cstdint>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

using DWORD = uint32_t;
using HANDLE_PTR = uintptr_t;

// The data is not there yet; the sink will be told when it is.
inline constexpr HRESULT E_PENDING = static_cast<HRESULT>(0x8000000Au);

// Flags of IInternetProtocolSink::ReportData.
inline constexpr DWORD BSCF_FIRSTDATANOTIFICATION = 0x01;
inline constexpr DWORD BSCF_INTERMEDIATEDATANOTIFICATION = 0x02;
inline constexpr DWORD BSCF_LASTDATANOTIFICATION = 0x04;
inline constexpr DWORD BSCF_DATAFULLYAVAILABLE = 0x08;

// Options of IInternetProtocolInfo::QueryInfo.
inline constexpr DWORD QUERY_CAN_NAVIGATE = 7;
inline constexpr DWORD QUERY_USES_NETWORK = 8;
inline constexpr DWORD QUERY_IS_CACHED = 9;
inline constexpr DWORD QUERY_IS_INSTALLEDENTRY = 10;

inline constexpr IID IID_IInternetProtocolRoot =
    vantrel::com::GuidLiteral("{79EAC9E3-BAF9-11CE-8C82-00AA004BA90B}");
inline constexpr IID IID_IInternetProtocol =
    vantrel::com::GuidLiteral("{79EAC9E4-BAF9-11CE-8C82-00AA004BA90B}");
inline constexpr IID IID_IInternetProtocolSink =
    vantrel::com::GuidLiteral("{79EAC9E5-BAF9-11CE-8C82-00AA004BA90B}");
inline constexpr IID IID_IInternetProtocolInfo =
    vantrel::com::GuidLiteral("{79EAC9EC-BAF9-11CE-8C82-00AA004BA90B}");

// Opaque to handlers that need nothing of it (pass null).
struct IInternetBindInfo;

// Passed through Switch/Continue by handlers that hop threads that way.
struct PROTOCOLDATA {
  DWORD grfFlags;
  DWORD dwState;
  void* pData;
  uint32_t cbData;
};

struct IInternetProtocolSink : IUnknown {
  virtual HRESULT Switch(PROTOCOLDATA* data) = 0;
  virtual HRESULT ReportProgress(uint32_t status, const OLECHAR* text) = 0;
  // flags: BSCF_*; progress and progress_max in bytes.
  virtual HRESULT ReportData(DWORD flags, uint32_t progress, uint32_t progress_max) = 0;
  // The end of the request: S_OK, or why there is no document.
  virtual HRESULT ReportResult(HRESULT result, DWORD error, const OLECHAR* text) = 0;

 protected:
  ~IInternetProtocolSink() = default;
};

struct IInternetProtocolRoot : IUnknown {
  // Begins loading `url`. The handler keeps a reference to `sink` for as
  // long as it may still report.
  virtual HRESULT Start(const OLECHAR* url, IInternetProtocolSink* sink,
                        IInternetBindInfo* bind_info, DWORD flags, HANDLE_PTR reserved) = 0;
  virtual HRESULT Continue(PROTOCOLDATA* data) = 0;
  virtual HRESULT Abort(HRESULT reason, DWORD options) = 0;
  virtual HRESULT Terminate(DWORD options) = 0;
  virtual HRESULT Suspend() = 0;
  virtual HRESULT Resume() = 0;

 protected:
  ~IInternetProtocolRoot() = default;
};

struct IInternetProtocol : IInternetProtocolRoot {
  // Copies up to `size` bytes of the document into `buffer`; *read receives
  // the count. S_OK while bytes come, S_FALSE at the end.
  virtual HRESULT Read(void* buffer, uint32_t size, uint32_t* read) = 0;
  virtual HRESULT Seek(int64_t move, DWORD origin, uint64_t* new_position) = 0;
  virtual HRESULT LockRequest(DWORD options) = 0;
  virtual HRESULT UnlockRequest() = 0;

 protected:
  ~IInternetProtocol() = default;
};

struct IInternetProtocolInfo : IUnknown {
  virtual HRESULT ParseUrl(const OLECHAR* url, DWORD action, DWORD flags, OLECHAR* result,
                           DWORD result_size, DWORD* result_length, DWORD reserved) = 0;
  virtual HRESULT CombineUrl(const OLECHAR* base, const OLECHAR* relative, DWORD flags,
                             OLECHAR* result, DWORD result_size, DWORD* result_length,
                             DWORD reserved) = 0;
  virtual HRESULT CompareUrl(const OLECHAR* first, const OLECHAR* second, DWORD flags) = 0;
  // Writes the answer to `option` (a QUERY_* value) into buffer; *written
  // receives its size in bytes.
  virtual HRESULT QueryInfo(const OLECHAR* url, DWORD option, DWORD flags, void* buffer, DWORD size,
                            DWORD* written, DWORD reserved) = 0;

 protected:
  ~IInternetProtocolInfo() = default;
};
