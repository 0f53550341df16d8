// The plug-ins' windows in the Qt build, loaded when the first one is shown.
// They live in the module libtuneport_qt.so beside this library, so that an
// import that shows none (rekkatool's, one with its files given) does not
// load Qt's GUI libraries, which costs more than a small import itself.
// Without the module every dialog fails with E_NOTIMPL, as in a build without
// Qt.
#include <dlfcn.h>

#include <filesystem>

#include "tuneport/plugin_dialogs.h"

namespace tuneport {

namespace {

constexpr char kModuleName[] = "libtuneport_qt.so";
constexpr char kEntryName[] = "TuneportNewPluginDialogs";  // PluginDialogs* (), owned by the caller
using NewDialogsFunction = PluginDialogs* (*)();

// The module stays loaded for the rest of the process: the dialogs' code is in it.
PluginDialogs* LoadDialogs() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&LoadDialogs), &self) == 0 || self.dli_fname == nullptr) return nullptr;
  const std::filesystem::path module = std::filesystem::path(self.dli_fname).parent_path() / kModuleName;
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto make = reinterpret_cast<NewDialogsFunction>(dlsym(handle, kEntryName));
  return make != nullptr ? make() : nullptr;
}

class LazyPluginDialogs final : public PluginDialogs {
 public:
  HRESULT ChooseCddbFiles(PluginWindow parent, CddbImportChoice* choice) override {
    PluginDialogs* d = Loaded();
    return d ? d->ChooseCddbFiles(parent, choice) : E_NOTIMPL;
  }
  HRESULT ChooseVersion20File(const std::string& preset, std::string* path) override {
    PluginDialogs* d = Loaded();
    return d ? d->ChooseVersion20File(preset, path) : E_NOTIMPL;
  }
  HRESULT ChooseExportFolder(PluginWindow parent, std::string* folder) override {
    PluginDialogs* d = Loaded();
    return d ? d->ChooseExportFolder(parent, folder) : E_NOTIMPL;
  }
  HRESULT ChooseExportFile(PluginWindow parent, std::string* file) override {
    PluginDialogs* d = Loaded();
    return d ? d->ChooseExportFile(parent, file) : E_NOTIMPL;
  }

 private:
  PluginDialogs* Loaded() {
    if (!tried_) {
      tried_ = true;
      dialogs_.reset(LoadDialogs());
    }
    return dialogs_.get();
  }

  bool tried_ = false;
  std::unique_ptr<PluginDialogs> dialogs_;
};

}  // namespace

std::unique_ptr<PluginDialogs> MakePluginDialogs() { return std::make_unique<LazyPluginDialogs>(); }

}  // namespace tuneport
