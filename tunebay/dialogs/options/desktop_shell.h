// The System page's shell hooks on this desktop: the kit's shell
// integration (audio-CD handler, autostart entry, default CD player). A
// write that fails tells the user why.
#pragma once

#include <string>

#include "tunebay/dialogs/options_context.h"

namespace tunebay::dialogs {

// catalogue_path: the catalogue in force, named in the autostart entry so
// that a start at log-on opens the same one; empty names none.
ShellHooks DesktopShellHooks(const std::string& catalogue_path = {});

}  // namespace tunebay::dialogs
