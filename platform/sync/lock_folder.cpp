/*
 * Supplies the two halves of a lock file's path: a checked folder and a file name escaped from the
 * mutex name. Each function sets its output only on success.
 */
#include "platform/sync/lock_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vantrel::sync::detail {
namespace {

constexpr size_t kMaxFileName = 240;  // below NAME_MAX with room to spare
constexpr std::string_view kSuffix = ".mutex";

HRESULT EnsurePrivateFolder(const std::string& path) {
  // An existing folder is accepted here, so the checks below apply to it as well as to a new one.
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    return errno == EACCES || errno == EPERM ? E_ACCESSDENIED : E_FAIL;
  }
  struct stat st {};
  // lstat does not follow a symlink, so a link fails S_ISDIR even if it points to a proper folder.
  if (::lstat(path.c_str(), &st) != 0) return E_FAIL;
  const bool safe = S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
                    (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  return safe ? S_OK : E_ACCESSDENIED;
}

bool KeptAsIs(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         c == '-' || c == '_';
}

}  // namespace

HRESULT PrivateLockFolder(std::string* folder) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path;
  if (runtime != nullptr && runtime[0] == '/') {
    path = std::string(runtime) + "/vantrel";
  } else {
    path = "/tmp/vantrel-" + std::to_string(::geteuid());
  }
  const HRESULT hr = EnsurePrivateFolder(path);
  if (SUCCEEDED(hr)) *folder = std::move(path);
  return hr;
}

HRESULT LockFileName(std::string_view name, std::string* file) {
  if (name.empty()) return E_INVALIDARG;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (KeptAsIs(c)) {
      escaped.push_back(ch);
    } else {
      // "a/b" becomes "a%2Fb". '%' itself is escaped as "%25", which keeps different names apart.
      escaped.push_back('%');
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 0xF]);
    }
  }
  escaped.append(kSuffix);
  // The limit includes the suffix, leaving 234 plain characters or 78 escaped bytes.
  if (escaped.size() > kMaxFileName) return E_INVALIDARG;
  *file = std::move(escaped);
  return S_OK;
}

}  // namespace vantrel::sync::detail
