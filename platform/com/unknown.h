// The root interfaces of the component model. An interface is an abstract
// struct with pure virtual methods in slot order; it declares a protected
// non-virtual destructor (`protected: ~IThing() = default;`) because objects
// are destroyed by their own Release, never through an interface pointer.
#pragma once

#include <cstdint>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

using ULONG = uint32_t;

inline constexpr IID IID_IUnknown =
    vantrel::com::GuidLiteral("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory =
    vantrel::com::GuidLiteral("{00000001-0000-0000-C000-000000000046}");

struct IUnknown {
  // On success stores an AddRef'ed pointer in *object and returns S_OK;
  // otherwise stores null and returns E_NOINTERFACE (E_POINTER for a null
  // object argument).
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Both return the new count, for diagnostics only.
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};

struct IClassFactory : IUnknown {
  // outer must be null (no aggregation: CLASS_E_NOAGGREGATION).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // lock != 0 keeps the library loaded until a matching LockServer(0).
  virtual HRESULT LockServer(int lock) = 0;

 protected:
  ~IClassFactory() = default;
};
