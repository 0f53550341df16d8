// The library's entry points: class objects, unloading and registration.
#include "include/class_ids.h"
#include "platform/com/component.h"
#include "platform/registry/registry.h"
#include "rekka/pages/protocol_impl.h"
#include "rekka/rekka_database.h"

namespace {

// Where the page view finds the handler of "rekka:" addresses.
constexpr char kProtocolKey[] = "PROTOCOLS\\Handler\\rekka";

}  // namespace

// A class can be made only if it is in this list. One added here also needs its own
// RegisterInprocServer call in DllRegisterServer, since CoCreateInstance finds the library through
// that registration.
VANTREL_COM_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
  return vantrel::com::GetClassObject<
      vantrel::com::Class<CLSID_RekkaDatabase, rekka::CRekkaDatabase>,
      vantrel::com::Class<CLSID_RekkaProtocol, rekka::pages::CProtocolImpl>>(clsid, iid, object);
}

VANTREL_COM_EXPORT HRESULT DllCanUnloadNow() { return vantrel::com::this_module::CanUnloadNow(); }

VANTREL_COM_EXPORT HRESULT DllRegisterServer() {
  std::string library = vantrel::com::this_module::Path();
  vantrel::com::RegisterInprocServer(CLSID_RekkaDatabase, kProgIdRekkaDatabase,
                                     "Rekka Database", library);
  vantrel::com::RegisterInprocServer(CLSID_RekkaProtocol, kProgIdRekkaProtocol,
                                     "Rekka Pluggable Protocol Handler", library);
  // The class registration alone lets clients create the handler by its id; this entry leads from
  // the "rekka" scheme to that id, so it must name the same class as the call above.
  vantrel::registry::SetString(vantrel::registry::Hive::ClassesRoot, kProtocolKey, "CLSID",
                               vantrel::com::GuidToString(CLSID_RekkaProtocol));
  return S_OK;
}
