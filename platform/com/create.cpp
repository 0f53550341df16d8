/*
 * Finds the shared library that serves a class through the registry, loads it once per path, and
 * creates objects through the class factory it hands out. Creation runs from CoCreateInstance
 * through CoGetClassObject to FindOrLoad, which keeps a process-wide table of loaded libraries.
 * That table's mutex is held while a library is looked up and asked for its class object, so
 * CoFreeUnusedLibraries cannot unload it in between. RegisterInprocServer writes the keys that the
 * lookups read, and CreateInstanceOrBeside falls back to a library near the program.
 */
#include "platform/com/create.h"

#include <dlfcn.h>

#include <filesystem>

#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace {

using vantrel::registry::Hive;

// One entry per library path that this process has loaded for a class.
struct LoadedLibrary {
  void* handle = nullptr;
  DllGetClassObjectFunction get_class_object = nullptr;
  // Null when the library does not export the function; CoFreeUnusedLibraries then leaves it
  // loaded.
  DllCanUnloadNowFunction can_unload_now = nullptr;
};

// The process's table of loaded component libraries. Recursive, because a
// library's DllGetClassObject may itself create objects of other libraries.
struct LibraryTable {
  std::recursive_mutex mutex;
  // Keyed by the path text as registered. Elements keep their address when the map grows, so a
  // pointer from FindOrLoad survives a nested creation that adds entries; erasing the entry ends
  // it.
  std::unordered_map<std::string, LoadedLibrary> libraries;
};

LibraryTable& Libraries() {
  static LibraryTable* table = new LibraryTable;  // never destroyed: libraries stay loaded
  return *table;
}

// Loads (or finds) the library; called with the table locked.
HRESULT FindOrLoad(LibraryTable& table, const std::string& path, LoadedLibrary** out) {
  auto found = table.libraries.find(path);
  if (found != table.libraries.end()) {
    *out = &found->second;
    return S_OK;
  }
  // RTLD_NOW makes unresolved functions fail here, as CO_E_DLLNOTFOUND, instead of at a later
  // call. RTLD_LOCAL keeps the equally named entry points of different libraries out of each
  // other's symbol lookup.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return CO_E_DLLNOTFOUND;
  LoadedLibrary library;
  library.handle = handle;
  library.get_class_object =
      reinterpret_cast<DllGetClassObjectFunction>(dlsym(handle, "DllGetClassObject"));
  library.can_unload_now =
      reinterpret_cast<DllCanUnloadNowFunction>(dlsym(handle, "DllCanUnloadNow"));
  // A library without the entry point is closed and not entered in the table, so a later request
  // tries to load it again.
  if (!library.get_class_object) {
    dlclose(handle);
    return CO_E_ERRORINDLL;
  }
  *out = &table.libraries.emplace(path, library).first->second;
  return S_OK;
}

HRESULT ServerPathOf(REFCLSID clsid, std::string* path) {
  std::string key = "CLSID\\" + vantrel::com::GuidToString(clsid) + "\\InprocServer32";
  HRESULT hr = vantrel::registry::GetString(Hive::ClassesRoot, key, "", path);
  // A missing key, another registry error and an empty path all become REGDB_E_CLASSNOTREG, one of
  // the two results that send CreateInstanceOrBeside to its fallback.
  if (FAILED(hr) || path->empty()) return REGDB_E_CLASSNOTREG;
  return S_OK;
}

}  // namespace

HRESULT CoInitialize(void*) { return S_OK; }
void CoUninitialize() {}

HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void*, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // Other context bits are ignored: CLSCTX_ALL (0x17) contains bit 0x1 and passes, while
  // CLSCTX_LOCAL_SERVER (0x4) alone is refused.
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  std::string path;
  HRESULT hr = ServerPathOf(clsid, &path);
  if (FAILED(hr)) return hr;
  LibraryTable& table = Libraries();
  std::lock_guard lock(table.mutex);
  LoadedLibrary* library = nullptr;
  hr = FindOrLoad(table, path, &library);
  if (FAILED(hr)) return hr;
  // The class object counts as a living object of its library, so the
  // library cannot be unloaded while the caller holds it.
  return library->get_class_object(clsid, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid,
                         void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, iid, object);
  // The factory was needed for this one call; a created object carries its own reference, so the
  // factory goes whether or not creation succeeded.
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid) {
  if (!progid || progid[0] == 0 || !clsid) return E_INVALIDARG;
  std::string name = vantrel::text::Utf16ToUtf8(progid);
  std::string text;
  HRESULT hr = vantrel::registry::GetString(Hive::ClassesRoot, name + "\\CLSID", "", &text);
  // A failed registry read and a value that does not parse as a GUID give the same error, so
  // callers cannot tell them apart.
  if (FAILED(hr) || !vantrel::com::ParseGuid(text, clsid)) return CO_E_CLASSSTRING;
  return S_OK;
}

void CoFreeUnusedLibraries() {
  LibraryTable& table = Libraries();
  std::lock_guard lock(table.mutex);
  for (auto it = table.libraries.begin(); it != table.libraries.end();) {
    const LoadedLibrary& library = it->second;
    if (library.can_unload_now && library.can_unload_now() == S_OK) {
      dlclose(library.handle);
      // erase returns the next entry, which keeps the loop valid after the current one is gone.
      it = table.libraries.erase(it);
    } else {
      ++it;
    }
  }
}

namespace vantrel::com {

HRESULT RegisterInprocServer(REFCLSID clsid, std::string_view progid,
                             std::string_view description, std::string_view library_path) {
  const std::string id = GuidToString(clsid);
  const std::string class_key = "CLSID\\" + id;
  // With a ProgID five values are written, without one just the first two. ServerPathOf reads the
  // InprocServer32 value and CLSIDFromProgID the one under the ProgID's CLSID key, so these key
  // names must stay in step with both.
  vantrel::registry::WriteBatch batch(Hive::ClassesRoot);
  batch.SetString(class_key, "", description);
  batch.SetString(class_key + "\\InprocServer32", "", library_path);
  if (!progid.empty()) {
    const std::string prog_key(progid);
    batch.SetString(class_key + "\\ProgID", "", progid);
    batch.SetString(prog_key, "", description);
    batch.SetString(prog_key + "\\CLSID", "", id);
  }
  return batch.Commit();
}

namespace {

// lib/<name> beside bin/<program>, as the build and the installation lay
// them out.
std::string LibraryBesideProgram(std::string_view library_name) {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  // Two steps up from the executable, then into lib: /opt/app/bin/tool gives
  // /opt/app/lib/<library_name>.
  return (self.parent_path().parent_path() / "lib" / library_name).string();
}

}  // namespace

HRESULT CreateInstanceOrBeside(REFCLSID clsid, REFIID iid, std::string_view library_name,
                               void** object) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  // Just these two results mean that no registered library could be used; success or any other
  // error goes back to the caller unchanged.
  if (hr != REGDB_E_CLASSNOTREG && hr != CO_E_DLLNOTFOUND) return hr;
  LibraryTable& table = Libraries();
  std::lock_guard lock(table.mutex);
  LoadedLibrary* library = nullptr;
  // When the fallback library cannot be loaded either, the caller gets the first attempt's error,
  // not the one from this load.
  if (FAILED(FindOrLoad(table, LibraryBesideProgram(library_name), &library))) return hr;
  IClassFactory* factory = nullptr;
  hr = library->get_class_object(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(nullptr, iid, object);
  factory->Release();
  if (FAILED(hr)) *object = nullptr;
  return hr;
}

std::string LibraryPathOf(const void* address) {
  Dl_info info{};
  if (dladdr(address, &info) == 0 || !info.dli_fname) return {};
  char resolved[4096];
  // The loader may report the name as it was given to dlopen, so it is resolved to an absolute
  // path without symbolic links; if that fails, the reported name is returned as it is.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace vantrel::com
