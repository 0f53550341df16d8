// The About box shared by the player and the browser: the program's icon,
// name and version, the maker's e-mail link and a group of web links.
#pragma once

class CBkgndDialog;
class QWidget;

// The box, made but not shown; the caller owns it.
CBkgndDialog* CreateAboutBox(QWidget* parent = nullptr);

// Shows the box modally.
void ShowAboutBox(QWidget* parent = nullptr);

// The addresses behind the box's links (settings of the product).
namespace about_links {
inline constexpr const char* kEmail = "mailto:tunebay@vantrel.example";
inline constexpr const char* kHomePage = "https://www.vantrel.example/tunebay/";
inline constexpr const char* kCddbPage = "https://gnudb.org/";
inline constexpr const char* kLyricsPage = "https://lyrics.vantrel.example/";
}  // namespace about_links
