#include "tools/rekkatool/compact_command.h"

#include <cstdio>

#include "rekka/catalogue_compactor.h"
#include "tools/rekkatool/catalogue_access.h"

namespace rekkatool {

namespace {

HRESULT Compact(const std::string& path, rekka::CompactResult* result) {
  StoredCatalogue stored;
  HRESULT hr = stored.Open(path, true);
  if (FAILED(hr)) return hr;
  return rekka::CompactCatalogue(stored.file(), result);
}

}  // namespace

int CmdCompact(const CommandLine& c) {
  if (!c.arguments.empty() || c.catalogue.empty()) {
    std::fprintf(stderr, "rekkatool: usage: rekkatool compact CATALOGUE\n");
    return 2;
  }
  rekka::CompactResult r;
  HRESULT hr = Compact(c.catalogue, &r);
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
