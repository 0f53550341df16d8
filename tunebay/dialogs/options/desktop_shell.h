// The System page's shell hooks on this desktop: the kit's shell
// integration (audio-CD handler, autostart entry, default CD player). A
// write that fails tells the user why.
#pragma once

#include "tunebay/dialogs/options_context.h"

namespace tunebay::dialogs {

ShellHooks DesktopShellHooks();

}  // namespace tunebay::dialogs
