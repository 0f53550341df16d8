// How rekkatool's reading commands (list, export-csv, export-xmcd) meet a
// damaged catalogue: as the browser does, the file is checked first and,
// when damaged, attached for reading only, so that every disc that can be
// read is listed or exported. The damage is told on standard error, bucket
// by bucket, and the command's exit status says that its output is
// incomplete.
#pragma once

#include <string>
#include <vector>

#include "include/catalogue.h"
#include "platform/com/ref.h"

namespace rekkatool {

class ReadableCatalogue {
 public:
  // depth: kCatalogueCheckStructure for a command that reads the discs
  // through OpenRecord (a record that does not decode fails there and is
  // told by the command), kCatalogueCheckRecords for one that cannot tell
  // (an exporter passes such a disc over).
  HRESULT Open(const std::string& path, uint32_t depth);
  ~ReadableCatalogue();

  ICatalogue* db() const { return db_.Get(); }
  const std::vector<std::string>& damage() const { return damage_; }

 private:
  vantrel::com::Ref<ICatalogue> db_;
  bool attached_ = false;
  std::vector<std::string> damage_;
};

// The lines of a check's damage that tell of stored records lost (buckets,
// attachments, the global record). Damage to the caches or to the time
// stamp costs a listing or an export nothing: `check` tells of it.
std::vector<std::string> RecordDamage(const std::vector<std::string>& lines);

// Each line of damage on standard error, then what it means for the output.
void ReportDamage(const std::string& catalogue, const std::vector<std::string>& damage);

}  // namespace rekkatool
