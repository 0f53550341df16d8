// tunetool remote next|prev|stop|play|state: the running player's remote
// control over its instance socket. Returns the process exit status.
#pragma once

#include <string>
#include <vector>

// args[0] is "remote".
int RemoteCommand(const std::vector<std::string>& args);
