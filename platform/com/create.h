// In-process creation of component objects. A class is found under
// HKEY_CLASSES_ROOT\CLSID\{id}\InprocServer32, whose default value is the
// path of the shared library that serves it; the library is loaded once per
// process (dlopen) and asked for its class factory through its exported
// DllGetClassObject. All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

inline constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1;
inline constexpr uint32_t CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr uint32_t CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr uint32_t CLSCTX_ALL = 0x17;

// The entry points a component library exports (see component.h).
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();

// Nothing to set up or tear down on this platform; kept so that clients
// written in the usual order build unchanged. CoInitialize returns S_OK.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();

// Creates an object of class clsid and asks it for iid. context must include
// CLSCTX_INPROC_SERVER. Results: S_OK; E_POINTER (null object);
// REGDB_E_CLASSNOTREG (no such class in the registry); CO_E_DLLNOTFOUND (the
// library cannot be loaded); CO_E_ERRORINDLL (no DllGetClassObject);
// CLASS_E_NOAGGREGATION (outer given); or the factory's error. *object is
// null on failure.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context,
                         REFIID iid, void** object);

// The class object (normally IClassFactory) of clsid, same errors as above.
// A client that keeps it should call LockServer(1) while it does.
HRESULT CoGetClassObject(REFCLSID clsid, uint32_t context, void* reserved,
                         REFIID iid, void** object);

// HKEY_CLASSES_ROOT\<progid>\CLSID default value. S_OK; E_INVALIDARG for a
// null or empty ProgID; CO_E_CLASSSTRING when the ProgID is not registered
// or its CLSID value is malformed.
HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* clsid);

// Asks every loaded component library's DllCanUnloadNow and unloads those
// that answer S_OK. Libraries without DllCanUnloadNow stay loaded.
void CoFreeUnusedLibraries();

namespace vantrel::com {

// Registers an in-process class in the usual layout of HKEY_CLASSES_ROOT:
//   CLSID\{id}                 default = description
//   CLSID\{id}\InprocServer32  default = library_path
//   CLSID\{id}\ProgID          default = progid
//   <progid>                   default = description
//   <progid>\CLSID             default = {id}
// progid may be empty (no ProgID keys are written). Returns the first
// registry error.
HRESULT RegisterInprocServer(REFCLSID clsid, std::string_view progid,
                             std::string_view description,
                             std::string_view library_path);

// CoCreateInstance; when the class is not registered (a program run from the
// build or install folder before registration), the object comes from the
// library `library_name` in the lib/ folder beside the program's bin/
// folder, loaded like a registered one. Errors as CoCreateInstance.
HRESULT CreateInstanceOrBeside(REFCLSID clsid, REFIID iid, std::string_view library_name,
                               void** object);

// Full path of the loaded shared object that contains `address`, empty when
// it cannot be found.
std::string LibraryPathOf(const void* address);

}  // namespace vantrel::com
