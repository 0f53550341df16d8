// HttpGet through the HTTP module, loaded on the first request (see
// tunelib/http/http_module.h for why it is a module of its own).
#include "tunelib/cddb/http_transfer.h"

#include <dlfcn.h>

#include <string>

#include "tunelib/cddb/lookup.h"
#include "tunelib/http/http_module.h"

namespace vantrel::cddb {
namespace {

using Entry = decltype(&TunehttpGet);

struct Module {
  Entry entry = nullptr;
  std::string error;  // why it could not be loaded
};

// The folder of the library or program that holds this code: the module is
// installed beside tunelib.
std::string OwnFolder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&HttpGet), &info) == 0 || info.dli_fname == nullptr) return {};
  const std::string file = info.dli_fname;
  const size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

// Beside this code (installed, and tunelib in the build tree); in ../lib/
// from there (programs and tests in the build tree's bin/); else by name
// (the loader's search path). Always by path where one is known: a
// sanitizer's dlopen hook would search the hook's run path, not ours.
Module Load() {
  Module module;
  void* handle = nullptr;
  const std::string folder = OwnFolder();
  for (const char* place : {"", "../lib/"}) {
    if (handle == nullptr && !folder.empty()) {
      handle = dlopen((folder + place + kHttpModuleFile).c_str(), RTLD_NOW | RTLD_LOCAL);
    }
  }
  if (handle == nullptr) handle = dlopen(kHttpModuleFile, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    module.error = std::string("cannot load ") + kHttpModuleFile + (why != nullptr ? std::string(": ") + why : "");
    return module;
  }
  module.entry = reinterpret_cast<Entry>(dlsym(handle, kHttpModuleEntry));
  if (module.entry == nullptr) module.error = std::string(kHttpModuleFile) + " has no entry " + kHttpModuleEntry;
  return module;  // the handle stays open for the process
}

// Loaded once, by whichever thread asks first.
const Module& TheModule() {
  static const Module module = Load();
  return module;
}

}  // namespace

HRESULT HttpGet(const std::string& url, const HttpOptions& options,
                const std::atomic<bool>* abort, std::string* body, std::string* error_text) {
  const Module& module = TheModule();
  if (module.entry == nullptr) {
    body->clear();
    *error_text = module.error;
    return kConnectionError;
  }
  return module.entry(url, options, abort, body, error_text);
}

}  // namespace vantrel::cddb
