// The plug-ins a host can offer: every class registered under the Plugins
// key that can be made in process as IPlugin and answers IImporter (import)
// or IExporter (export), with the name it gives, sorted by name.
#pragma once

#include <QString>
#include <vector>

#include "include/plugin.h"
#include "platform/com/ref.h"

namespace rekkaapp {

enum class PluginMode { kImport = 0, kExport = 1 };

struct PluginEntry {
  QString name;
  // IImporter or IExporter, as the mode asks.
  vantrel::com::Ref<IUnknown> plugin;
};

std::vector<PluginEntry> ListPlugins(PluginMode mode);

// Runs the entry's Import or Export.
HRESULT RunPlugin(const PluginEntry& entry, PluginMode mode, ICatalogue* database,
                  IPluginSite* site);

// The plug-in's own account of its last failure, or an empty text.
QString PluginFailureText(const PluginEntry& entry);

}  // namespace rekkaapp
