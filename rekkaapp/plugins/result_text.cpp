#include "rekkaapp/plugins/result_text.h"

namespace rekkaapp {

QString SystemMessageText(HRESULT hr) {
  switch (hr) {
    case E_FAIL: return QStringLiteral("Unspecified error");
    case E_OUTOFMEMORY: return QStringLiteral("Not enough storage is available to complete this operation.");
    case E_INVALIDARG: return QStringLiteral("The parameter is incorrect.");
    case E_NOTIMPL: return QStringLiteral("Not implemented");
    case E_UNEXPECTED: return QStringLiteral("Catastrophic failure");
    case STG_E_FILENOTFOUND: return QStringLiteral("The system cannot find the file specified.");
    case STG_E_PATHNOTFOUND: return QStringLiteral("The system cannot find the path specified.");
    case STG_E_ACCESSDENIED: return QStringLiteral("Access is denied.");
    case STG_E_DISKISWRITEPROTECTED: return QStringLiteral("The media is write protected.");
    case STG_E_MEDIUMFULL: return QStringLiteral("There is not enough space on the disk.");
    case STG_E_WRITEFAULT: return QStringLiteral("The system cannot write to the specified device.");
    case STG_E_READFAULT: return QStringLiteral("The system cannot read from the specified device.");
    case STG_E_SHAREVIOLATION:
    case STG_E_LOCKVIOLATION:
      return QStringLiteral("The process cannot access the file because it is being used by another process.");
    case STG_E_DOCFILECORRUPT: return QStringLiteral("The compound file is corrupt.");
    default: return {};
  }
}

}  // namespace rekkaapp
