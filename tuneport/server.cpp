// The library's entry points: class objects, unloading and registration.
#include <string>

#include "include/plugin.h"
#include "platform/com/component.h"
#include "platform/registry/registry.h"
#include "tuneport/cddb_plugin.h"
#include "tuneport/export/export_plugins.h"
#include "tuneport/placeholder_plugins.h"
#include "tuneport/version20_plugin.h"

namespace {

using tuneport::CPluginBase;

struct Version20Class {
  static HRESULT NewInstance(REFIID iid, void** object) {
    return CPluginBase::NewInstance<tuneport::C20Plugin>(iid, object, tuneport::MakePluginDialogs());
  }
};
struct CddbClass {
  static HRESULT NewInstance(REFIID iid, void** object) {
    return CPluginBase::NewInstance<tuneport::CCddbPlugin>(iid, object,
                                                           tuneport::MakePluginDialogs());
  }
};
struct XmcdExportClass {
  static HRESULT NewInstance(REFIID iid, void** object) {
    return CPluginBase::NewInstance<tuneport::CXmcdExportPlugin>(iid, object,
                                                                 tuneport::MakePluginDialogs());
  }
};
struct CsvExportClass {
  static HRESULT NewInstance(REFIID iid, void** object) {
    return CPluginBase::NewInstance<tuneport::CCsvExportPlugin>(iid, object,
                                                                tuneport::MakePluginDialogs());
  }
};
struct CdplayerClass {
  static HRESULT NewInstance(REFIID iid, void** object) {
    return CPluginBase::NewInstance<tuneport::CCdplayerPlugin>(iid, object);
  }
};
struct TextClass {
  static HRESULT NewInstance(REFIID iid, void** object) {
    return CPluginBase::NewInstance<tuneport::CTextPlugin>(iid, object);
  }
};

struct Registration {
  const CLSID& clsid;
  const char* progid;
  const char* description;
};
constexpr Registration kPlugins[] = {
    {CLSID_Version20Plugin, kProgIdVersion20Plugin, "Tunebay 2.0 database import"},
    {CLSID_CddbPlugin, kProgIdCddbPlugin, "CDDB native format import/export"},
    {CLSID_CdplayerPlugin, kProgIdCdplayerPlugin, "CDPLAYER.INI import"},
    {CLSID_TextPlugin, kProgIdTextPlugin, "Text file import/export"},
    {CLSID_XmcdExportPlugin, kProgIdXmcdExportPlugin, "CDDB disc files export"},
    {CLSID_CsvExportPlugin, kProgIdCsvExportPlugin, "CSV file export"},
};

// The Plugins subkeys carry the class id with its third group in lower case
// ("{76D478D1-5213-11d3-8BDD-0080ADB8683C}"), as hosts have always found
// them; class ids parse in either case.
std::string PluginKeyName(REFCLSID clsid) {
  std::string name = vantrel::com::GuidToString(clsid);
  for (size_t i = 15; i < 19; ++i) {
    if (name[i] >= 'A' && name[i] <= 'F') name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return name;
}

}  // namespace

VANTREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  using vantrel::com::Class;
  return vantrel::com::GetClassObject<
      Class<CLSID_Version20Plugin, Version20Class>, Class<CLSID_CddbPlugin, CddbClass>,
      Class<CLSID_CdplayerPlugin, CdplayerClass>, Class<CLSID_TextPlugin, TextClass>,
      Class<CLSID_XmcdExportPlugin, XmcdExportClass>, Class<CLSID_CsvExportPlugin, CsvExportClass>>(
      clsid, iid, object);
}

VANTREL_COM_EXPORT HRESULT DllCanUnloadNow() { return vantrel::com::this_module::CanUnloadNow(); }

VANTREL_COM_EXPORT HRESULT DllRegisterServer() {
  const std::string library = vantrel::com::this_module::Path();
  for (const Registration& p : kPlugins) {
    vantrel::com::RegisterInprocServer(p.clsid, p.progid, p.description, library);
  }
  // A key that cannot be written is passed over; the others still are.
  for (const Registration& p : kPlugins) {
    vantrel::registry::SetString(vantrel::registry::Hive::LocalMachine,
                                 std::string(kPluginsKey) + "\\" + PluginKeyName(p.clsid), "",
                                 p.description);
  }
  return S_OK;
}
