// How the browser makes objects of the catalogue server: by class id through
// the component system, and, when the class is not registered (the program
// run from the build or install folder before registration), from the rekka
// library beside the program (lib/librekka.so next to bin/rekkaapp).
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"

namespace rekkaapp {

HRESULT CreateRekkaObject(REFCLSID clsid, REFIID iid, void** object);

}  // namespace rekkaapp
