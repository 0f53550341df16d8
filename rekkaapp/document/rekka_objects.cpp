#include "rekkaapp/document/rekka_objects.h"

#include "platform/com/create.h"

namespace rekkaapp {

HRESULT CreateRekkaObject(REFCLSID clsid, REFIID iid, void** object) {
  return vantrel::com::CreateInstanceOrBeside(clsid, iid, "librekka.so", object);
}

}  // namespace rekkaapp
