// Ref<T>: an owning reference to a component interface. It releases what it
// holds when it goes; copies AddRef. Use Put()/PutVoid() for out parameters:
//   Ref<ICatalogue> db;
//   HRESULT hr = CoCreateInstance(CLSID_X, nullptr, CLSCTX_INPROC_SERVER,
//                                 IID_ICatalogue, db.PutVoid());
#pragma once

#include <cstddef>
#include <utility>

#include "platform/com/unknown.h"

namespace vantrel::com {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT: a null reference converts implicitly.
  Ref(const Ref& other) : p_(other.p_) { AddRefHeld(); }
  Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  Ref& operator=(Ref other) noexcept {
    std::swap(p_, other.p_);
    return *this;
  }
  ~Ref() { Reset(); }

  // Takes over a reference the caller already owns (no AddRef).
  static Ref Adopt(T* p) {
    Ref r;
    r.p_ = p;
    return r;
  }
  // Adds a reference of its own (AddRef).
  static Ref Share(T* p) {
    Ref r;
    r.p_ = p;
    r.AddRefHeld();
    return r;
  }

  T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

  // Releases what is held and returns the slot for an out parameter.
  T** Put() {
    Reset();
    return &p_;
  }
  void** PutVoid() { return reinterpret_cast<void**>(Put()); }

  // Gives up ownership without Release.
  T* Detach() { return std::exchange(p_, nullptr); }
  void Reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }

  // QueryInterface into *out; E_POINTER when nothing is held.
  template <class U>
  HRESULT As(REFIID iid, Ref<U>* out) const {
    if (!p_) return E_POINTER;
    return p_->QueryInterface(iid, out->PutVoid());
  }

 private:
  void AddRefHeld() {
    if (p_) p_->AddRef();
  }
  T* p_ = nullptr;
};

}  // namespace vantrel::com
