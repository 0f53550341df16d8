// `tunetool cddb`: look a disc up on a CDDB server, or read one entry.
#pragma once

#include <string>
#include <vector>

// args[0] is "cddb". Returns the exit status.
int CddbCommand(const std::vector<std::string>& args);
