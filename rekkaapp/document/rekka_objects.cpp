#include "rekkaapp/document/rekka_objects.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>

#include "platform/com/create.h"
#include "platform/com/ref.h"

namespace rekkaapp {

namespace {

std::string LibraryBesideProgram() {
  char self[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return {};
  self[n] = '\0';
  std::filesystem::path bin = std::filesystem::path(self).parent_path();
  return (bin.parent_path() / "lib" / "librekka.so").string();
}

HRESULT CreateFromLibraryBesideProgram(REFCLSID clsid, REFIID iid, void** object) {
  static void* library = dlopen(LibraryBesideProgram().c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return REGDB_E_CLASSNOTREG;
  auto get = reinterpret_cast<DllGetClassObjectFunction>(dlsym(library, "DllGetClassObject"));
  if (!get) return CO_E_ERRORINDLL;
  vantrel::com::Ref<IClassFactory> factory;
  HRESULT hr = get(clsid, IID_IClassFactory, factory.PutVoid());
  if (FAILED(hr)) return hr;
  return factory->CreateInstance(nullptr, iid, object);
}

}  // namespace

HRESULT CreateRekkaObject(REFCLSID clsid, REFIID iid, void** object) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  if (hr == REGDB_E_CLASSNOTREG || hr == CO_E_DLLNOTFOUND) {
    hr = CreateFromLibraryBesideProgram(clsid, iid, object);
  }
  return hr;
}

}  // namespace rekkaapp
