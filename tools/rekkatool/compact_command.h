// rekkatool compact CATALOGUE: the catalogue rewritten with every stream in
// one run and no free space (rekka/catalogue_compactor.h), under the access
// mutex so that the player and the browser wait meanwhile.
#pragma once

#include "tools/rekkatool/command_line.h"

namespace rekkatool {

int CmdCompact(const CommandLine& command);

}  // namespace rekkatool
