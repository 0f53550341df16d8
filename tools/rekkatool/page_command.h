// rekkatool page ADDRESS: the page the "rekka:" handler makes for ADDRESS,
// on standard output. Without a page the handler's result code goes to
// standard error and the exit status is 1.
#pragma once

#include "tools/rekkatool/command_line.h"

namespace rekkatool {

int CmdPage(const CommandLine& command);

}  // namespace rekkatool
