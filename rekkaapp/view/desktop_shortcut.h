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
// The shortcut's name: the page's title, and for a letter page its letter
// ("... - A", "... - 0-9", "... - Other"), as letter pages share one title.
std::string ShortcutTitle(const std::string& page_title, const std::string& address);
// ShortcutPath, or "title (2)", "title (3)", ... while the name is taken by
// a shortcut with other contents; one with the same contents is replaced.
std::string FreeShortcutPath(const std::string& desktop_dir, const std::string& title,
                             const std::string& contents);
// Writes (or replaces) the entry, executable so that desktops start it.
bool WriteDesktopShortcut(const std::string& path, const std::string& contents);

}  // namespace rekkaapp
