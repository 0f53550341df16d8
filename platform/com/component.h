// Writing a component class and a component library.
//
// A class lists what it answers in QueryInterface at compile time:
//
//   class Thing final
//       : public vantrel::com::Object<Thing, vantrel::com::Implements<IFoo, IID_IFoo>,
//                                     vantrel::com::Implements<IBar, IID_IBar>> {
//     ... IFoo and IBar methods ...
//   };
//
// Implements<I, iid> derives from I and answers iid with it; AlsoAnswers<I, iid>
// answers iid with a base I that is already there (for example a base
// interface of an implemented one). IID_IUnknown is answered with the first
// entry's interface, so every interface of one object gives the same
// IUnknown pointer. Reference counting is thread-safe; the object deletes
// itself on its last Release.
//
// A library serves its classes through the three entry points:
//
//   VANTREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID c, REFIID i, void** o) {
//     return vantrel::com::GetClassObject<vantrel::com::Class<CLSID_Thing, Thing>>(c, i, o);
//   }
//   VANTREL_COM_EXPORT HRESULT DllCanUnloadNow() {
//     return vantrel::com::this_module::CanUnloadNow();
//   }
//   VANTREL_COM_EXPORT HRESULT DllRegisterServer() { ... RegisterInprocServer ... }
//
// Every living Object (class factories included) and every LockServer(1)
// counts against unloading. The counts belong to the shared library that
// includes this header (hidden visibility), so two component libraries in one
// process never see each other's counts. Build component libraries with
// vantrel_component_library() from platform/com/CMakeLists.txt.
#pragma once

#include <atomic>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/com/create.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

#define VANTREL_COM_EXPORT extern "C" __attribute__((visibility("default")))

VANTREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object);
VANTREL_COM_EXPORT HRESULT DllCanUnloadNow();
VANTREL_COM_EXPORT HRESULT DllRegisterServer();

namespace vantrel::com {

// State of the one library (or program) that this code is linked into.
// Hidden, so that the dynamic linker never merges the counts of two
// libraries (the pragma works with both g++ and clang).
#pragma GCC visibility push(hidden)
namespace this_module {

struct Counts {
  std::atomic<long> objects{0};
  std::atomic<long> locks{0};
};
inline Counts counts;

inline void AddObject() { counts.objects.fetch_add(1, std::memory_order_relaxed); }
inline void RemoveObject() { counts.objects.fetch_sub(1, std::memory_order_acq_rel); }
inline void Lock() { counts.locks.fetch_add(1, std::memory_order_relaxed); }
inline void Unlock() { counts.locks.fetch_sub(1, std::memory_order_acq_rel); }
inline long ObjectCount() { return counts.objects.load(std::memory_order_acquire); }
inline long LockCount() { return counts.locks.load(std::memory_order_acquire); }

// What DllCanUnloadNow answers: S_OK when no object lives and no lock is held.
inline HRESULT CanUnloadNow() {
  return ObjectCount() == 0 && LockCount() == 0 ? S_OK : S_FALSE;
}

// Full path of this library, for registration.
inline std::string Path() { return LibraryPathOf(&counts); }

}  // namespace this_module
#pragma GCC visibility pop

// Keeps the library loaded for as long as it lives (for objects that are not
// Objects, or for work that outlives every object).
class ModuleLock {
 public:
  ModuleLock() { this_module::Lock(); }
  ~ModuleLock() { this_module::Unlock(); }
  ModuleLock(const ModuleLock&) = delete;
  ModuleLock& operator=(const ModuleLock&) = delete;
};

template <class I, const IID& kIid>
struct Implements {
  using Interface = I;
  static constexpr const IID& iid = kIid;
};

template <class I, const IID& kIid>
struct AlsoAnswers {
  using Interface = I;
  static constexpr const IID& iid = kIid;
};

namespace detail {
template <class Entry>
struct BaseOf {
  using type = typename Entry::Interface;
};
template <class Entry>
struct NoBase {};
template <class I, const IID& kIid>
struct BaseOf<AlsoAnswers<I, kIid>> {
  using type = NoBase<AlsoAnswers<I, kIid>>;
};
template <class First, class... Rest>
struct FirstOf {
  using type = First;
};
}  // namespace detail

template <class Derived, class... Entries>
class Object : public detail::BaseOf<Entries>::type... {
  using FirstEntry = typename detail::FirstOf<Entries...>::type;
  static_assert(!std::is_same_v<typename detail::BaseOf<FirstEntry>::type,
                                detail::NoBase<FirstEntry>>,
                "the first entry must be an Implements<>");

 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    Derived* self = static_cast<Derived*>(this);
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(
          static_cast<typename FirstEntry::Interface*>(self));
    } else {
      ((Entries::iid == iid &&
        (*object = static_cast<typename Entries::Interface*>(self), true)) ||
       ...);
    }
    if (!*object) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }

  ULONG Release() override {
    ULONG left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

  // Makes a Derived(args...) and asks it for iid. The object lives only if
  // the query succeeds. E_POINTER, E_OUTOFMEMORY, E_FAIL (the constructor
  // threw), or the query's result.
  template <class... Args>
  static HRESULT NewInstance(REFIID iid, void** object, Args&&... args) {
    if (!object) return E_POINTER;
    *object = nullptr;
    Derived* made = nullptr;
    HRESULT hr = NewObject(&made, std::forward<Args>(args)...);
    if (FAILED(hr)) return hr;
    hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
  }

  // Makes a Derived(args...) with one reference owned by the caller.
  template <class... Args>
  static HRESULT NewObject(Derived** made, Args&&... args) {
    if (!made) return E_POINTER;
    *made = nullptr;
    try {
      *made = new Derived(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
    (*made)->AddRef();
    return S_OK;
  }

 protected:
  Object() { this_module::AddObject(); }
  virtual ~Object() { this_module::RemoveObject(); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

 private:
  std::atomic<ULONG> refs_{0};
};

// The class factory of T: CreateInstance calls T::NewInstance(iid, object)
// (Object's, or T's own static NewInstance with that signature).
template <class T>
class ClassFactory final
    : public Object<ClassFactory<T>, Implements<IClassFactory, IID_IClassFactory>> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    try {
      return T::NewInstance(iid, object);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT LockServer(int lock) override {
    if (lock) {
      this_module::Lock();
    } else {
      this_module::Unlock();
    }
    return S_OK;
  }
};

// One creatable class of a library: its class id and its implementation.
template <const CLSID& kClsid, class T>
struct Class {
  static constexpr const CLSID& clsid = kClsid;
  using Type = T;
};

// DllGetClassObject for the listed classes: a new ClassFactory of the class
// whose id matches, asked for iid; CLASS_E_CLASSNOTAVAILABLE otherwise.
template <class... Classes>
HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  HRESULT hr = CLASS_E_CLASSNOTAVAILABLE;
  ((Classes::clsid == clsid &&
    (hr = ClassFactory<typename Classes::Type>::NewInstance(iid, object), true)) ||
   ...);
  return hr;
}

}  // namespace vantrel::com
