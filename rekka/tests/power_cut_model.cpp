#include "rekka/tests/power_cut_model.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

namespace rekka::testing {
namespace {

constexpr uint64_t kPage = 4096;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

uint64_t Little(const std::string& raw, size_t at, int width) {
  uint64_t v = 0;
  for (int i = 0; i < width; ++i) v |= uint64_t{static_cast<uint8_t>(raw[at + i])} << (8 * i);
  return v;
}

bool IsLogPath(const std::string& path) { return path.size() > 4 && path.ends_with("-wal"); }

// A file as the disc holds it and as the running program saw it.
struct Inode {
  std::string durable, current;
  uint64_t run_inode = 0;
};

// A change not yet made durable: a page of a file, a truncation, a name.
struct Pending {
  enum Kind { Page, Truncate, Name } kind;
  size_t inode = 0;
  uint64_t value = 0;  // page number, new size
  // A name: `from` removed, `to` given `inode` (a rename does both at once).
  std::string from, to;
};

class Model {
 public:
  explicit Model(const DiscFiles& before) {
    for (const auto& [path, bytes] : before) {
      inodes_.push_back({bytes, bytes, 0});
      durable_names_[path] = current_names_[path] = inodes_.size() - 1;
    }
  }

  void Apply(const DiscRecord& r) {
    switch (r.kind) {
      case 'O':
        files_[r.file] = current_names_.at(r.bytes);
        inodes_[files_[r.file]].run_inode = r.value;
        break;
      case 'N':
        inodes_.push_back({{}, {}, r.value});
        files_[r.file] = inodes_.size() - 1;
        Name({}, r.bytes, inodes_.size() - 1);
        break;
      case 'W': Write(files_.at(r.file), r.value, r.bytes); break;
      case 'T': Truncate(files_.at(r.file), r.value); break;
      case 'S': Sync(files_.at(r.file)); break;
      case 'R': {
        const size_t inode = files_.at(r.file);
        std::string from;
        for (const auto& [path, named] : current_names_) {
          if (named == inode) from = path;
        }
        Name(from, r.bytes, inode);
        break;
      }
      case 'U': Name(r.bytes, {}, 0); break;
      case 'F':
        durable_names_ = current_names_;
        std::erase_if(pending_, [](const Pending& p) { return p.kind == Pending::Name; });
        break;
    }
  }

  size_t pending() const { return pending_.size(); }

  // The disc with the durable state and the chosen pending changes.
  DiscState State(size_t keep, bool first) const {
    std::vector<Inode> inodes = inodes_;
    for (Inode& i : inodes) i.current = i.durable;  // what reaches the disc
    auto names = durable_names_;
    for (size_t k = 0; k < pending_.size(); ++k) {
      const bool chosen = first ? k < keep : k >= pending_.size() - keep;
      if (!chosen) continue;
      const Pending& p = pending_[k];
      std::string& disc = inodes[p.inode].current;
      const std::string& seen = inodes_[p.inode].current;
      switch (p.kind) {
        case Pending::Page: {
          const uint64_t from = p.value * kPage;
          if (from >= seen.size()) break;
          const uint64_t to = std::min<uint64_t>(seen.size(), from + kPage);
          if (disc.size() < to) disc.resize(to, '\0');
          disc.replace(from, to - from, seen, from, to - from);
          break;
        }
        case Pending::Truncate: disc.resize(p.value, '\0'); break;
        case Pending::Name:
          if (!p.from.empty()) names.erase(p.from);
          if (!p.to.empty()) names[p.to] = p.inode;
          break;
      }
    }
    DiscState out;
    for (const auto& [path, inode] : names) {
      out.files[path] = inodes[inode].current;
      out.run_inodes[path] = inodes[inode].run_inode;
    }
    return out;
  }

 private:
  void Name(const std::string& from, const std::string& to, size_t inode) {
    if (!from.empty()) current_names_.erase(from);
    if (!to.empty()) current_names_[to] = inode;
    pending_.push_back({Pending::Name, inode, 0, from, to});
  }

  void Write(size_t inode, uint64_t offset, const std::string& bytes) {
    std::string& seen = inodes_[inode].current;
    if (seen.size() < offset + bytes.size()) seen.resize(offset + bytes.size(), '\0');
    seen.replace(offset, bytes.size(), bytes);
    if (bytes.empty()) return;
    for (uint64_t page = offset / kPage; page <= (offset + bytes.size() - 1) / kPage; ++page) {
      const bool known = std::any_of(pending_.begin(), pending_.end(), [&](const Pending& p) {
        return p.kind == Pending::Page && p.inode == inode && p.value == page;
      });
      if (!known) pending_.push_back({Pending::Page, inode, page, {}, {}});
    }
  }

  void Truncate(size_t inode, uint64_t size) {
    inodes_[inode].current.resize(size, '\0');
    pending_.push_back({Pending::Truncate, inode, size, {}, {}});
  }

  void Sync(size_t inode) {
    inodes_[inode].durable = inodes_[inode].current;
    std::erase_if(pending_, [&](const Pending& p) { return p.kind != Pending::Name && p.inode == inode; });
  }

  std::vector<Inode> inodes_;
  std::map<std::string, size_t> durable_names_, current_names_;
  std::map<uint32_t, size_t> files_;
  std::vector<Pending> pending_;
};

}  // namespace

std::vector<DiscRecord> ReadDiscLog(const std::string& path) {
  const std::string raw = ReadAll(path);
  std::vector<DiscRecord> out;
  size_t at = 0;
  while (at + 17 <= raw.size()) {
    DiscRecord r{raw[at], static_cast<uint32_t>(Little(raw, at + 1, 4)), Little(raw, at + 5, 8), {}};
    const auto n = static_cast<size_t>(Little(raw, at + 13, 4));
    r.bytes = raw.substr(at + 17, n);
    at += 17 + n;
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<int> SectorWritesOf(const std::vector<DiscRecord>& records) {
  std::set<uint32_t> logs;
  std::vector<int> out;
  for (const DiscRecord& r : records) {
    if ((r.kind == 'N' || r.kind == 'O') && IsLogPath(r.bytes)) logs.insert(r.file);
    if (r.kind != 'W' || r.bytes.empty()) continue;
    if (logs.count(r.file)) {
      // A frame: 20 bytes of head, then its sectors; the log's own head
      // (36 bytes) is no sector write.
      if (r.bytes.size() >= 512) out.push_back(static_cast<int>(r.bytes.size() / 512));
    } else {
      out.push_back(static_cast<int>((r.value + r.bytes.size() - 1) / 512 - r.value / 512 + 1));
    }
  }
  return out;
}

size_t ForEachPowerCutState(const DiscFiles& before, const std::vector<DiscRecord>& records,
                            const std::function<void(const DiscState&)>& visit) {
  Model model(before);
  std::set<DiscFiles> seen;
  auto cut = [&] {
    for (size_t keep = 0; keep <= model.pending(); ++keep) {
      for (bool first : {true, false}) {
        DiscState state = model.State(keep, first);
        if (seen.insert(state.files).second) visit(state);
      }
    }
  };
  for (const DiscRecord& r : records) {
    if (r.kind == 'S' || r.kind == 'F') cut();
    model.Apply(r);
  }
  cut();
  return seen.size();
}

void PlaceState(const DiscState& state, const std::string& folder) {
  const DiscFiles& files = state.files;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  auto place = [&](const std::string& path) {
    return folder + "/" + std::filesystem::path(path).filename().string();
  };
  for (const auto& [path, bytes] : files) std::ofstream(place(path), std::ios::binary) << bytes;
  for (const auto& [path, bytes] : files) {
    if (!IsLogPath(path) || bytes.size() < 36) continue;
    // The log names its file by device and inode: those of the file now
    // beside it when that was its file in the run, else none.
    const std::string file = path.substr(0, path.size() - 4);
    const uint64_t named = Little(bytes, 24, 8);
    auto was = state.run_inodes.find(file);
    uint64_t device = 0, inode = 0;
    struct stat st {};
    if (was != state.run_inodes.end() && was->second == named && ::stat(place(file).c_str(), &st) == 0) {
      device = st.st_dev;
      inode = st.st_ino;
    }
    std::string patched = bytes;
    for (int i = 0; i < 8; ++i) {
      patched[16 + i] = static_cast<char>(device >> (8 * i));
      patched[24 + i] = static_cast<char>(inode >> (8 * i));
    }
    const auto crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(patched.data()), 32));
    for (int i = 0; i < 4; ++i) patched[32 + i] = static_cast<char>(crc >> (8 * i));
    std::ofstream(place(path), std::ios::binary | std::ios::trunc) << patched;
  }
}

}  // namespace rekka::testing
