#include "rekkaapp/plugins/plugin_list.h"

#include <algorithm>
#include <string>

#include "platform/com/create.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace rekkaapp {

namespace {

using vantrel::com::Ref;

QString TakeName(BSTR name) {
  QString text = QString::fromStdString(vantrel::text::Utf16ToUtf8(name ? name : u""));
  SysFreeString(name);
  return text;
}

bool MakeEntry(const std::string& key_name, PluginMode mode, PluginEntry* entry) {
  CLSID clsid{};
  if (FAILED(CLSIDFromString(vantrel::text::Utf8ToUtf16(key_name).c_str(), &clsid))) return false;
  Ref<IPlugin> plugin;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPlugin,
                              plugin.PutVoid()))) {
    return false;
  }
  BSTR name = nullptr;
  if (mode == PluginMode::kImport) {
    Ref<IImporter> importer;
    if (FAILED(plugin.As(IID_IImporter, &importer)) || FAILED(importer->GetName(&name))) return false;
    entry->plugin = Ref<IUnknown>::Share(importer.Get());
  } else {
    Ref<IExporter> exporter;
    if (FAILED(plugin.As(IID_IExporter, &exporter)) || FAILED(exporter->GetName(&name))) return false;
    entry->plugin = Ref<IUnknown>::Share(exporter.Get());
  }
  entry->name = TakeName(name);
  return true;
}

}  // namespace

std::vector<PluginEntry> ListPlugins(PluginMode mode) {
  std::vector<PluginEntry> entries;
  std::string key_name;
  for (uint32_t i = 0; SUCCEEDED(vantrel::registry::EnumSubKey(
           vantrel::registry::Hive::LocalMachine, kPluginsKey, i, &key_name));
       ++i) {
    PluginEntry entry;
    if (key_name.size() <= 63 && MakeEntry(key_name, mode, &entry)) entries.push_back(std::move(entry));
  }
  std::stable_sort(entries.begin(), entries.end(), [](const PluginEntry& a, const PluginEntry& b) {
    return QString::localeAwareCompare(a.name, b.name) < 0;
  });
  return entries;
}

HRESULT RunPlugin(const PluginEntry& entry, PluginMode mode, ICatalogue* database,
                  IPluginSite* site) {
  if (mode == PluginMode::kImport) {
    return static_cast<IImporter*>(entry.plugin.Get())->Import(database, site, 0, nullptr);
  }
  return static_cast<IExporter*>(entry.plugin.Get())->Export(database, site, 0, nullptr);
}

QString PluginFailureText(const PluginEntry& entry) {
  Ref<IPluginFailureText> failure;
  if (FAILED(entry.plugin->QueryInterface(IID_IPluginFailureText, failure.PutVoid()))) return {};
  BSTR text = nullptr;
  if (failure->GetFailureText(&text) != S_OK) {
    SysFreeString(text);
    return {};
  }
  return TakeName(text);
}

}  // namespace rekkaapp
