#include "tools/rekkatool/catalogue_access.h"

#include <cstdio>

#include "platform/com/create.h"
#include "rekka/open_waiting.h"

namespace rekkatool {

HRESULT CreateRekkaObject(REFCLSID clsid, REFIID iid, void** object) {
  return vantrel::com::CreateInstanceOrBeside(clsid, iid, "librekka.so", object);
}

HRESULT CreateDatabase(vantrel::com::Ref<ICatalogue>* db) {
  return CreateRekkaObject(CLSID_RekkaDatabase, IID_ICatalogue, db->PutVoid());
}

HRESULT StoredCatalogue::Open(const std::string& path, bool recover) {
  HRESULT hr = vantrel::sync::NamedMutex::Open("Rekka_Access_Mutex", &mutex_);
  if (FAILED(hr)) return hr;
  hr = mutex_->Lock();
  if (FAILED(hr)) return hr;
  locked_ = true;
  return rekka::OpenCatalogueWaiting(path, mutex_->Depth() == 1, &file_, &stamp_missing_, recover);
}

StoredCatalogue::~StoredCatalogue() {
  file_.reset();
  if (locked_) mutex_->Unlock();
}

std::string DescribeResult(HRESULT hr) {
  const char* text = nullptr;
  switch (hr) {
    case E_FAIL: text = "not found, or not a catalogue of this version"; break;
    case E_UNEXPECTED: text = "damaged bucket"; break;
    case E_INVALIDARG: text = "invalid argument"; break;
    case E_OUTOFMEMORY: text = "out of memory"; break;
    case STG_E_FILENOTFOUND: text = "no such file or element"; break;
    case STG_E_PATHNOTFOUND: text = "no such folder"; break;
    case STG_E_ACCESSDENIED: text = "access denied"; break;
    case STG_E_FILEALREADYEXISTS: text = "the file already exists"; break;
    case STG_E_SHAREVIOLATION:
    case STG_E_LOCKVIOLATION: text = "the catalogue is in use by another program"; break;
    case STG_E_INVALIDHEADER: text = "not a compound file"; break;
    case STG_E_DOCFILECORRUPT: text = "the compound file is damaged"; break;
    case STG_E_INVALIDNAME: text = "name too long or not allowed"; break;
    case STG_E_MEDIUMFULL: text = "disk full"; break;
    case REGDB_E_CLASSNOTREG: text = "the catalogue server is not registered (run regsvr on librekka.so)"; break;
    default: break;
  }
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
  return text ? std::string(text) + " (" + code + ")" : std::string("error ") + code;
}

}  // namespace rekkatool
