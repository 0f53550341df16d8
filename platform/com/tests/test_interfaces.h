// Interfaces of the test component library (tests only).
#pragma once

#include "platform/com/bstr.h"
#include "platform/com/unknown.h"

inline constexpr IID IID_ITestGreeter =
    vantrel::com::GuidLiteral("{6A1F3C20-0B7E-4C1D-9A55-3E2B7D4C8F01}");
inline constexpr IID IID_ITestCounter =
    vantrel::com::GuidLiteral("{6A1F3C21-0B7E-4C1D-9A55-3E2B7D4C8F01}");
// Never answered by the test class.
inline constexpr IID IID_ITestMissing =
    vantrel::com::GuidLiteral("{6A1F3C2F-0B7E-4C1D-9A55-3E2B7D4C8F01}");

// Class ids of the two builds of the test library.
inline constexpr CLSID CLSID_TestWidgetA =
    vantrel::com::GuidLiteral("{6A1F3C30-0B7E-4C1D-9A55-3E2B7D4C8F01}");
inline constexpr CLSID CLSID_TestWidgetB =
    vantrel::com::GuidLiteral("{6A1F3C31-0B7E-4C1D-9A55-3E2B7D4C8F01}");

struct ITestGreeter : IUnknown {
  // A new BSTR "Hello, <name>" (task of the caller to free).
  virtual HRESULT Greet(const OLECHAR* name, BSTR* greeting) = 0;

 protected:
  ~ITestGreeter() = default;
};

struct ITestCounter : IUnknown {
  virtual HRESULT Add(int32_t amount) = 0;
  virtual HRESULT Total(int32_t* total) = 0;

 protected:
  ~ITestCounter() = default;
};
