#include "platform/storage/write_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace vantrel::storage::write_log {
namespace {

int LogFd() {
  static const int fd = [] {
    const char* path = std::getenv("VANTREL_STORAGE_WRITE_LOG");
    if (path == nullptr || *path == '\0') return -1;
    return ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  }();
  return fd;
}

void Put(char kind, uint32_t file, uint64_t value, const void* data, size_t n) {
  const int fd = LogFd();
  if (fd < 0) return;
  std::string record(1, kind);
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(file >> (8 * i)));
  for (int i = 0; i < 8; ++i) record.push_back(static_cast<char>(value >> (8 * i)));
  const auto length = static_cast<uint32_t>(n);
  for (int i = 0; i < 4; ++i) record.push_back(static_cast<char>(length >> (8 * i)));
  record.append(static_cast<const char*>(data), n);
  static std::mutex mutex;
  std::lock_guard<std::mutex> lock(mutex);
  if (::write(fd, record.data(), record.size()) != static_cast<ssize_t>(record.size())) ::_exit(87);
}

}  // namespace

uint32_t Opened(const std::string& path, uint64_t inode, bool created) {
  if (LogFd() < 0) return 0;
  static std::atomic<uint32_t> next{1};
  const uint32_t file = next++;
  Put(created ? 'N' : 'O', file, inode, path.data(), path.size());
  return file;
}

void Wrote(uint32_t file, uint64_t offset, const void* data, size_t n) {
  if (file != 0) Put('W', file, offset, data, n);
}

void Synced(uint32_t file) {
  if (file != 0) Put('S', file, 0, nullptr, 0);
}

void Truncated(uint32_t file, uint64_t size) {
  if (file != 0) Put('T', file, size, nullptr, 0);
}

void Renamed(uint32_t file, const std::string& to) {
  if (file != 0) Put('R', file, 0, to.data(), to.size());
}

void Unlinked(const std::string& path) { Put('U', 0, 0, path.data(), path.size()); }

void FolderSynced(const std::string& folder) { Put('F', 0, 0, folder.data(), folder.size()); }

}  // namespace vantrel::storage::write_log
