// Result codes of the component model: HRESULT is a signed 32-bit value whose
// top bit marks failure. Shared by every library of the system; the storage
// codes are those the compound-file layer returns, the INET_ codes those of
// the page protocol handler.
#pragma once

#include <cstdint>

using HRESULT = int32_t;

// Tests the sign alone, so S_FALSE (1) counts as success just as S_OK does. A caller that must
// tell the two apart has to compare with S_OK.
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

namespace vantrel::detail {
// The parameter is unsigned because a literal such as 0x80004005 does not fit in int32_t. The cast
// wraps it to the negative value with the same bits, here -2147467259, and that is what makes
// FAILED true for it.
constexpr HRESULT Code(uint32_t bits) { return static_cast<HRESULT>(bits); }
}  // namespace vantrel::detail

// The leading :: makes the name resolve from the global namespace, where the constants live. The
// macro is undefined at the end of the header, so it does not leak into files that include it.
#define VANTREL_HR(bits) (::vantrel::detail::Code(bits))

inline constexpr HRESULT S_OK = 0;
// A successful call whose answer is "no". DllCanUnloadNow, for one, returns it while the library
// is still in use.
inline constexpr HRESULT S_FALSE = 1;

inline constexpr HRESULT E_NOTIMPL = VANTREL_HR(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = VANTREL_HR(0x80004002);
inline constexpr HRESULT E_POINTER = VANTREL_HR(0x80004003);
inline constexpr HRESULT E_ABORT = VANTREL_HR(0x80004004);
inline constexpr HRESULT E_FAIL = VANTREL_HR(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = VANTREL_HR(0x8000FFFF);
// From here to E_INVALIDARG the high half is 0x8007, so these equal what HRESULT_FROM_WIN32 makes
// of the system errors 5, 6, 14 and 87. For example, 87 is 0x57 and gives 0x80070057.
inline constexpr HRESULT E_ACCESSDENIED = VANTREL_HR(0x80070005);
inline constexpr HRESULT E_HANDLE = VANTREL_HR(0x80070006);
inline constexpr HRESULT E_OUTOFMEMORY = VANTREL_HR(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = VANTREL_HR(0x80070057);

inline constexpr HRESULT CLASS_E_NOAGGREGATION = VANTREL_HR(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = VANTREL_HR(0x80040111);
// The next three mark successive stages of creating an object: the class id has no registration,
// the registered library cannot be loaded, or it loads but lacks the expected entry points.
inline constexpr HRESULT REGDB_E_CLASSNOTREG = VANTREL_HR(0x80040154);
inline constexpr HRESULT CO_E_DLLNOTFOUND = VANTREL_HR(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = VANTREL_HR(0x800401F9);
// Covers more than malformed GUID text: CLSIDFromProgID also gives it for a program id that is not
// registered.
inline constexpr HRESULT CO_E_CLASSSTRING = VANTREL_HR(0x800401F3);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = VANTREL_HR(0x80020005);
inline constexpr HRESULT DISP_E_OVERFLOW = VANTREL_HR(0x8002000A);
inline constexpr HRESULT DISP_E_BADVARTYPE = VANTREL_HR(0x80020008);

// System errors wrapped as result codes (facility 7).
inline constexpr HRESULT HRESULT_FROM_WIN32(uint32_t error) {
  // Zero needs its own branch, since wrapping it would give 0x80070000, a failure. Other values
  // keep their low 16 bits: 2 becomes 0x80070002 and 259 (0x103) becomes 0x80070103. A code of
  // this facility passes through unchanged, but one of another facility loses it: 0x80030002 would
  // turn into 0x80070002.
  return error == 0 ? S_OK : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}
// These two are raw system error numbers, not result codes. Returned unwrapped they would be
// positive and pass SUCCEEDED; through HRESULT_FROM_WIN32 they become E_NOTFOUND and E_NOMOREITEMS
// below.
inline constexpr uint32_t ERROR_FILE_NOT_FOUND = 2;
inline constexpr uint32_t ERROR_NO_MORE_ITEMS = 259;
// A registry key or value that does not exist.
inline constexpr HRESULT E_NOTFOUND = VANTREL_HR(0x80070002);
// An enumeration index past the last item.
inline constexpr HRESULT E_NOMOREITEMS = VANTREL_HR(0x80070103);

// Structured storage.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = VANTREL_HR(0x80030001);
// Storage codes have 0x8003 as their high half, so this is a different value from E_NOTFOUND
// (0x80070002) although the low half is 2 in both. Code that handles a missing item from either
// source must test for both.
inline constexpr HRESULT STG_E_FILENOTFOUND = VANTREL_HR(0x80030002);
inline constexpr HRESULT STG_E_PATHNOTFOUND = VANTREL_HR(0x80030003);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = VANTREL_HR(0x80030004);
// Not equal to E_ACCESSDENIED: 0x80030005 against 0x80070005. The same holds for
// STG_E_INVALIDPARAMETER and E_INVALIDARG, which share the low half 0x57.
inline constexpr HRESULT STG_E_ACCESSDENIED = VANTREL_HR(0x80030005);
inline constexpr HRESULT STG_E_INVALIDHANDLE = VANTREL_HR(0x80030006);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = VANTREL_HR(0x80030008);
inline constexpr HRESULT STG_E_INVALIDPOINTER = VANTREL_HR(0x80030009);
inline constexpr HRESULT STG_E_NOMOREFILES = VANTREL_HR(0x80030012);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = VANTREL_HR(0x80030013);
inline constexpr HRESULT STG_E_SEEKERROR = VANTREL_HR(0x80030019);
inline constexpr HRESULT STG_E_WRITEFAULT = VANTREL_HR(0x8003001D);
inline constexpr HRESULT STG_E_READFAULT = VANTREL_HR(0x8003001E);
inline constexpr HRESULT STG_E_SHAREVIOLATION = VANTREL_HR(0x80030020);
inline constexpr HRESULT STG_E_LOCKVIOLATION = VANTREL_HR(0x80030021);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = VANTREL_HR(0x80030050);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = VANTREL_HR(0x80030057);
inline constexpr HRESULT STG_E_MEDIUMFULL = VANTREL_HR(0x80030070);
inline constexpr HRESULT STG_E_ABNORMALAPIEXIT = VANTREL_HR(0x800300FA);
inline constexpr HRESULT STG_E_INVALIDHEADER = VANTREL_HR(0x800300FB);
inline constexpr HRESULT STG_E_INVALIDNAME = VANTREL_HR(0x800300FC);
inline constexpr HRESULT STG_E_UNKNOWN = VANTREL_HR(0x800300FD);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = VANTREL_HR(0x800300FE);
inline constexpr HRESULT STG_E_INVALIDFLAG = VANTREL_HR(0x800300FF);
inline constexpr HRESULT STG_E_INUSE = VANTREL_HR(0x80030100);
inline constexpr HRESULT STG_E_NOTCURRENT = VANTREL_HR(0x80030101);
inline constexpr HRESULT STG_E_REVERTED = VANTREL_HR(0x80030102);
inline constexpr HRESULT STG_E_CANTSAVE = VANTREL_HR(0x80030103);
inline constexpr HRESULT STG_E_OLDFORMAT = VANTREL_HR(0x80030104);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = VANTREL_HR(0x80030109);

// Asynchronous pluggable protocols (the page handler).
inline constexpr HRESULT INET_E_INVALID_URL = VANTREL_HR(0x800C0002);
inline constexpr HRESULT INET_E_RESOURCE_NOT_FOUND = VANTREL_HR(0x800C0005);
inline constexpr HRESULT INET_E_OBJECT_NOT_FOUND = VANTREL_HR(0x800C0006);
inline constexpr HRESULT INET_E_DATA_NOT_AVAILABLE = VANTREL_HR(0x800C0007);
inline constexpr HRESULT INET_E_DOWNLOAD_FAILURE = VANTREL_HR(0x800C0008);
inline constexpr HRESULT INET_E_UNKNOWN_PROTOCOL = VANTREL_HR(0x800C000D);
inline constexpr HRESULT INET_E_DEFAULT_ACTION = VANTREL_HR(0x800C0011);
inline constexpr HRESULT INET_E_QUERYOPTION_UNKNOWN = VANTREL_HR(0x800C0013);

#undef VANTREL_HR
