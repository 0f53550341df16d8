#include "tunebay/catalogue_failure.h"

namespace tunebay {

std::string CatalogueFailureReason(HRESULT result) {
  switch (result) {
    case STG_E_ACCESSDENIED:
      return "The file or its folder is read-only, or you may not change it";
    case STG_E_DISKISWRITEPROTECTED: return "The disk is write-protected";
    case STG_E_MEDIUMFULL: return "The disk is full";
    case STG_E_WRITEFAULT: return "The disk could not be written";
    case STG_E_READFAULT: return "The disk could not be read";
    case STG_E_SHAREVIOLATION:
    case STG_E_LOCKVIOLATION:
    case STG_E_INUSE: return "Another program holds the file locked";
    case STG_E_FILENOTFOUND: return "There is no such file";
    case STG_E_PATHNOTFOUND: return "There is no such folder";
    case STG_E_TOOMANYOPENFILES: return "Too many files are open";
    case STG_E_INSUFFICIENTMEMORY:
    case E_OUTOFMEMORY: return "There is not enough memory";
    case STG_E_INVALIDHEADER:
    case STG_E_DOCFILECORRUPT:
    case STG_E_OLDFORMAT: return "The file is not a catalogue or is damaged";
    default: return "The file may be damaged or in use by another program";
  }
}

bool IsWriteRefusal(HRESULT result) {
  return result == STG_E_ACCESSDENIED || result == STG_E_DISKISWRITEPROTECTED || result == STG_E_MEDIUMFULL ||
         result == STG_E_WRITEFAULT;
}

}  // namespace tunebay
