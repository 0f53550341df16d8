#include "tools/rekkatool/compact_command.h"

#include <cstdio>

#include "tools/rekkatool/catalogue_access.h"

namespace rekkatool {

namespace {

HRESULT Compact(const std::string& path, bool only_when_sparse, bool* compacted,
                rekka::CompactResult* result) {
  *compacted = false;
  StoredCatalogue stored;
  HRESULT hr = stored.Open(path, true);
  if (FAILED(hr)) return hr;
  if (only_when_sparse) {
    vantrel::storage::SpaceUsage space;
    hr = stored.file()->root()->Space(&space);
    if (FAILED(hr)) return hr;
    if (!rekka::IsSparse(space)) return S_OK;
  }
  hr = rekka::CompactCatalogue(stored.file(), path, result);
  *compacted = SUCCEEDED(hr);
  return hr;
}

}  // namespace

HRESULT CompactIfSparse(const std::string& path, bool* compacted, rekka::CompactResult* result) {
  return Compact(path, true, compacted, result);
}

int CmdCompact(const CommandLine& c) {
  if (!c.arguments.empty() || c.catalogue.empty()) {
    std::fprintf(stderr, "rekkatool: usage: rekkatool compact CATALOGUE\n");
    return 2;
  }
  bool compacted = false;
  rekka::CompactResult r;
  HRESULT hr = Compact(c.catalogue, false, &compacted, &r);
  if (FAILED(hr)) {
    std::fprintf(stderr, "rekkatool: cannot compact %s: %s\n", c.catalogue.c_str(),
                 DescribeResult(hr).c_str());
    return 1;
  }
  if (c.json) {
    std::printf("{\"before\": %llu, \"after\": %llu}\n", static_cast<unsigned long long>(r.bytes_before),
                static_cast<unsigned long long>(r.bytes_after));
  } else {
    std::printf("compacted %s: %llu bytes, %llu before\n", c.catalogue.c_str(),
                static_cast<unsigned long long>(r.bytes_after),
                static_cast<unsigned long long>(r.bytes_before));
  }
  return 0;
}

}  // namespace rekkatool
