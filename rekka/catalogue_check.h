// Checking a catalogue file for damage, as the next open will see it (the
// content of a pending journal standing in for what an interrupted write
// left half done), without changing anything. `rekkatool check` reads every
// record; opening a catalogue in the browser looks only at the structure:
// the compound file's directory, every stream's sector chain, the global
// record and each bucket's header and directory, not the record forms.
//
// The same walk hands out what can be read of a damaged file: every disc
// record whose form decodes (the first copy of an id stored twice), the
// attachments and the global record. A repaired copy is made of exactly that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "rekka/catalogue_file.h"

namespace rekka {

enum class CheckDepth {
  kStructure,  // directories, chains, bucket headers and directories
  kRecords,    // and every record form and cache stream in full
};

struct CheckFindings {
  std::vector<std::string> damage;
  std::vector<std::string> notes;
  size_t discs = 0;        // records that can be read (structure: listed in sound directories)
  size_t discs_lost = 0;   // listed in a bucket's directory but not readable
  size_t buckets = 0, attachments = 0, lookups = 0;
  size_t buckets_lost = 0;      // bucket streams that cannot be read at all
  size_t attachments_lost = 0;  // attachment streams that cannot be read
  bool sound() const { return damage.empty(); }
};

// What a walk at CheckDepth::kRecords hands out; any member may be empty.
// The bytes live for the call only.
struct ReadableParts {
  std::function<void(std::string_view form)> global;
  std::function<void(uint32_t id, std::string_view form)> disc;
  std::function<void(const std::u16string& name, std::string_view bytes)> attachment;
  // Called before each stream of "cd_data"; false stops the walk.
  std::function<bool(size_t done, size_t total)> progress;
};

// `file` is open without recovery (CatalogueFile::Open with recover false),
// under the access mutex. *stopped (may be null) tells that progress ended
// the walk early.
void CheckCatalogue(CatalogueFile* file, bool stamp_missing, CheckDepth depth, CheckFindings* f,
                    const ReadableParts& parts = {}, bool* stopped = nullptr);

}  // namespace rekka
