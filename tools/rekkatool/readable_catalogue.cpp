#include "tools/rekkatool/readable_catalogue.h"

#include <cstdio>

#include "include/catalogue_repair.h"
#include "platform/com/bstr.h"
#include "platform/text/utf.h"
#include "tools/rekkatool/catalogue_access.h"

namespace rekkatool {

namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::vector<std::string> RecordDamage(const std::vector<std::string>& lines) {
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.rfind("bucket ", 0) == 0 || line.rfind("cd_data", 0) == 0 ||
        line.rfind("global record", 0) == 0) {
      kept.push_back(line);
    }
  }
  return kept;
}

namespace {

// The damage a check at `depth` finds that loses records; S_OK or S_FALSE
// (damaged) as CheckFile, or its error.
HRESULT CheckedDamage(ICatalogueRepair* repair, const std::u16string& path, uint32_t depth,
                      std::vector<std::string>* damage) {
  CatalogueCheckReport report{};
  HRESULT hr = repair->CheckFile(path.c_str(), depth, &report);
  if (report.damage) {
    *damage = RecordDamage(Lines(vantrel::com::Utf8FromBstr(report.damage)));
    SysFreeString(report.damage);
  }
  return hr;
}

}  // namespace

HRESULT ReadableCatalogue::Open(const std::string& path, uint32_t depth) {
  HRESULT hr = CreateDatabase(&db_);
  if (FAILED(hr)) return hr;
  const std::u16string wide = vantrel::text::Utf8ToUtf16(path);
  vantrel::com::Ref<ICatalogueRepair> repair;
  if (SUCCEEDED(db_->QueryInterface(IID_ICatalogueRepair, repair.PutVoid()))) {
    hr = CheckedDamage(repair.Get(), wide, depth, &damage_);
    if (FAILED(hr)) return hr;
    // Attached for reading only, the catalogue hands out only the records
    // that decode: a check of every record names the ones it leaves out.
    if (!damage_.empty() && depth != kCatalogueCheckRecords) {
      hr = CheckedDamage(repair.Get(), wide, kCatalogueCheckRecords, &damage_);
      if (FAILED(hr)) return hr;
    }
  }
  hr = damage_.empty() ? db_->Open(wide.c_str(), 0) : repair->OpenReadOnly(wide.c_str());
  attached_ = SUCCEEDED(hr);
  return hr;
}

ReadableCatalogue::~ReadableCatalogue() {
  if (attached_) db_->Close();
}

void ReportDamage(const std::string& catalogue, const std::vector<std::string>& damage) {
  if (damage.empty()) return;
  for (const std::string& line : damage) {
    std::fprintf(stderr, "rekkatool: damage: %s\n", line.c_str());
  }
  std::fprintf(stderr,
               "rekkatool: %s is damaged: what cannot be read is left out "
               "(rekkatool check tells more)\n",
               catalogue.c_str());
}

}  // namespace rekkatool
