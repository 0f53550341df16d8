// The browser's command line: an optional catalogue path and the flags
// /nodefault and /entry:XXXXXXXX (a flag starts with "-", or with "/" when
// no other slash follows, so that absolute paths stay paths). The other
// flags a document program understands (print, print-to, DDE, registration,
// embedding) make it a command this program does not carry out. A
// parameter that is a page address ("rekka:...", as desktop shortcuts
// written by the browser hold) opens that page's catalogue at that page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rekkaapp {

enum class ShellCommand { kNew, kOpen, kUnsupported };

struct BrowserCommandLine {
  ShellCommand shell = ShellCommand::kNew;
  std::string file;        // the catalogue to open (kOpen)
  std::string page;        // a page address given instead of a path, else empty
  bool no_default = false;  // "nodefault": never fall back to DefaultDatabase
  uint32_t entry = 0;       // "entry:" disc id, 0 when none
};

// args excludes the program name.
BrowserCommandLine ParseBrowserCommandLine(const std::vector<std::string>& args);

// Step 10 of start-up: with no file and no /nodefault the default catalogue
// is opened when one is registered.
void ApplyDefaultDatabase(BrowserCommandLine* line, const std::string& default_path);

// The catalogue path inside a page address, decoded as the page server
// decodes it; empty when `page` is no page address.
std::string CataloguePathOfPage(const std::string& page);

}  // namespace rekkaapp
