#include "tunelib/kit/shell/component_servers.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "include/class_ids.h"
#include "include/plugin.h"
#include "platform/com/create.h"
#include "platform/registry/registry.h"

namespace {

struct Server {
  CLSID clsid;
  const char* library;
};

const Server kServers[] = {
    {CLSID_RekkaDatabase, "librekka.so"},
    {CLSID_Version20Plugin, "libtuneport.so"},
};

bool IsRegistered(const Server& server) {
  const std::string key = "CLSID\\" + vantrel::com::GuidToString(server.clsid) + "\\InprocServer32";
  std::string path;
  if (vantrel::registry::GetString(vantrel::registry::Hive::ClassesRoot, key, "", &path) != S_OK) return false;
  return QFileInfo(QString::fromStdString(path)).isFile();
}

bool Register(const QString& library) {
  void* handle = dlopen(QFile::encodeName(library).constData(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(dlsym(handle, "DllRegisterServer"));
  const bool registered = entry && SUCCEEDED(entry());
  dlclose(handle);
  return registered;
}

}  // namespace

QStringList ComponentServerFolders() {
  const QString program_folder = QCoreApplication::instance()
                                     ? QCoreApplication::applicationDirPath()
                                     : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
  return {QDir(program_folder).filePath(QStringLiteral("../lib")), QStringLiteral(VANTREL_INSTALL_LIBDIR)};
}

int RegisterComponentServersIfNeeded(const QStringList& folders) {
  int registered = 0;
  bool failed = false;
  for (const Server& server : kServers) {
    if (IsRegistered(server)) continue;
    QString library;
    for (const QString& folder : folders) {
      const QString candidate = QDir(folder).filePath(QString::fromLatin1(server.library));
      if (QFileInfo(candidate).isFile()) {
        library = QFileInfo(candidate).canonicalFilePath();
        break;
      }
    }
    if (!library.isEmpty() && Register(library)) ++registered;
    else failed = true;
  }
  return failed ? -1 : registered;
}
