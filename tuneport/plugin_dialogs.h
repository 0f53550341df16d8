// The windows a plug-in may show, behind one small interface so that the
// import logic builds, loads and runs without Qt and without a display. The
// Qt build of the library supplies them (qt/qt_plugin_dialogs.cpp); without
// Qt MakePluginDialogs returns null and every import that would need a
// dialog fails with E_NOTIMPL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "include/plugin.h"
#include "platform/com/hresult.h"

namespace tuneport {

// The CDDB importer's filter, as the user typed it (the importer trims and
// lowercases it before use).
struct CddbFilterSettings {
  std::string artist;
  uint32_t artist_mode = kCddbFilterEqual;
  std::string title;
  uint32_t title_mode = kCddbFilterEqual;
};

// What the CDDB import file dialog returns.
struct CddbImportChoice {
  std::vector<std::string> files;  // full paths, in the order chosen
  std::string category;
  bool extract_times = true;
  CddbFilterSettings filter;  // in: the kept settings; out: the new ones
};

class PluginDialogs {
 public:
  virtual ~PluginDialogs() = default;
  // The CDDB import file dialog owned by parent (may be null), preloaded
  // with choice->filter. S_OK with *choice filled; E_ABORT when the user
  // cancels; another failure when no dialog can be shown.
  virtual HRESULT ChooseCddbFiles(PluginWindow parent, CddbImportChoice* choice) = 0;
  // A file-open dialog without owner, preset to preset. S_OK with *path,
  // E_ABORT on cancel.
  virtual HRESULT ChooseVersion20File(const std::string& preset, std::string* path) = 0;
  // The folder an export writes into, owned by parent. S_OK, E_ABORT.
  virtual HRESULT ChooseExportFolder(PluginWindow parent, std::string* folder) = 0;
  // The CSV file an export writes (an existing one is replaced after the
  // dialog's own question). S_OK, E_ABORT.
  virtual HRESULT ChooseExportFile(PluginWindow parent, std::string* file) = 0;
};

// The dialogs of this build of the library, or null when it has none.
std::unique_ptr<PluginDialogs> MakePluginDialogs();

}  // namespace tuneport
