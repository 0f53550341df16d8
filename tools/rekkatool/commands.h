// The commands of rekkatool. Each writes its result to standard output and
// its errors to standard error, and returns the exit status.
#pragma once

#include "tools/rekkatool/command_line.h"

namespace rekkatool {

int RunCommand(const CommandLine& command);

}  // namespace rekkatool
