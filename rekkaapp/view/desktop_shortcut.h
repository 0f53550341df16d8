// "Create Shortcut": a desktop entry in the user's desktop folder that
// opens the page shown in the browser ("rekkaapp rekka:..."), named after the
// page's title.
#pragma once

#include <string>

namespace rekkaapp {

// The entry's file contents.
std::string DesktopEntryText(const std::string& title, const std::string& address,
                             const std::string& program);
// desktop_dir/<title fit for a file name>.desktop
std::string ShortcutPath(const std::string& desktop_dir, const std::string& title);
// Writes (or replaces) the entry, executable so that desktops start it.
bool WriteDesktopShortcut(const std::string& path, const std::string& contents);

}  // namespace rekkaapp
