// rekkatool compact CATALOGUE: the catalogue rewritten with every stream in
// one run and no free space (rekka/catalogue_compactor.h), under the access
// mutex so that the player and the browser wait meanwhile.
#pragma once

#include <string>

#include "platform/com/hresult.h"
#include "rekka/catalogue_compactor.h"
#include "tools/rekkatool/command_line.h"

namespace rekkatool {

int CmdCompact(const CommandLine& command);

// Compacts the catalogue when it is sparse (an import that grew it leaves
// the space of its journal free); *compacted tells whether it did.
HRESULT CompactIfSparse(const std::string& path, bool* compacted, rekka::CompactResult* result);

}  // namespace rekkatool
