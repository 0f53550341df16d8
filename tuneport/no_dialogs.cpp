// The library built without Qt has no windows.
#include "tuneport/plugin_dialogs.h"

namespace tuneport {

std::unique_ptr<PluginDialogs> MakePluginDialogs() { return nullptr; }

}  // namespace tuneport
