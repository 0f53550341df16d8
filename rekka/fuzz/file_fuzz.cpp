// Arbitrary bytes as a catalogue file: every read the database object makes
// runs on it (open with journal recovery, global record, listing, every
// disc, lookup rebuild and load, attachments), and the check at both depths
// with what it hands out of a damaged file. Damage must come back as result
// codes or findings.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/scratch_file.h"
#include "rekka/catalogue_check.h"
#include "rekka/catalogue_file.h"
#include "rekka/lookup_builder.h"
#include "rekka/lookup_form.h"

namespace {

void ReadEverything(rekka::CatalogueFile* file) {
  rekka::FieldList fields;
  file->ReadGlobal(&fields);
  std::vector<uint32_t> keys;
  if (FAILED(file->ListKeys(&keys))) keys.clear();
  for (size_t i = 0; i < keys.size() && i < 64; ++i) {
    file->FindDisc(keys[i], &fields);
    std::string data;
    uint64_t size = 0;
    file->GetAttachment(keys[i], u"cover", &data, &size);
  }
  std::vector<std::u16string> names{u"Artist", u"Category"};
  if (SUCCEEDED(rekka::RebuildLookupTables(file, names))) {
    for (const std::u16string& name : names) {
      vantrel::storage::StreamPtr stream;
      std::string bytes;
      if (FAILED(file->root()->OpenStream(rekka::kLookupPrefix + name, &stream))) continue;
      if (FAILED(rekka::CatalogueFile::ReadAll(stream.get(), &bytes))) continue;
      uint32_t stamp;
      std::vector<rekka::LookupGroupView> groups;
      rekka::DecodeLookupTable(bytes, &stamp, &groups);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::fuzz::ScratchFile scratch("rekka-file-fuzz", data, size);
  if (!scratch.ok()) return 0;
  const std::string& path = scratch.path();
  for (bool recover : {false, true}) {
    std::unique_ptr<rekka::CatalogueFile> file;
    bool stamp_missing = false;
    if (SUCCEEDED(rekka::CatalogueFile::Open(path, {}, &file, &stamp_missing, recover))) {
      if (!recover) {
        size_t parts = 0;
        rekka::ReadableParts readable;
        readable.disc = [&parts](uint32_t, std::string_view form) { parts += form.size(); };
        readable.attachment = [&parts](const std::u16string&, std::string_view bytes) { parts += bytes.size(); };
        for (auto depth : {rekka::CheckDepth::kStructure, rekka::CheckDepth::kRecords}) {
          rekka::CheckFindings findings;
          rekka::CheckCatalogue(file.get(), stamp_missing, depth, &findings, readable);
        }
      }
      ReadEverything(file.get());
      file->WriteRoot();
    }
  }
  return 0;
}
