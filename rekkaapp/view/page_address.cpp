#include "rekkaapp/view/page_address.h"

#include <cstdio>

namespace rekkaapp {

ShownPage ReadPageAddress(const std::string& address) {
  ShownPage page;
  char path[1024];
  unsigned long disc = 0;
  int track = 0;
  const char* text = address.c_str();
  if (std::sscanf(text, "rekka:%1023[^?]?disc=%lx&track=%d", path, &disc, &track) == 3) {
    page.kind = ShownPage::Kind::kTrack;
    page.disc = static_cast<uint32_t>(disc);
    page.track = track;
  } else if (std::sscanf(text, "rekka:%1023[^?]?disc=%lx", path, &disc) == 2) {
    page.kind = ShownPage::Kind::kDisc;
    page.disc = static_cast<uint32_t>(disc);
  } else if (address.rfind("rekka:", 0) == 0 && address.find("?alpha=") != std::string::npos) {
    page.kind = ShownPage::Kind::kLetterList;
  }
  return page;
}

std::string LetterOfPage(const std::string& address) {
  if (ReadPageAddress(address).kind != ShownPage::Kind::kLetterList) return {};
  char path[1024];
  char word[16];
  if (std::sscanf(address.c_str(), "rekka:%1023[^?]?alpha=%15s", path, word) != 2) return {};
  return word;
}

std::string StartPageAddress(const std::string& catalogue) { return "rekka:" + catalogue; }

std::string DiscPageAddress(const std::string& catalogue, uint32_t disc) {
  char id[16];
  std::snprintf(id, sizeof id, "%08lx", static_cast<unsigned long>(disc));
  return "rekka:" + catalogue + "?disc=" + id;
}

std::string FileNameOfTitle(const std::string& title) {
  std::string name = title;
  for (char& c : name) {
    switch (c) {
      case '/': case '\\': case ':': case '?': case '*': case '"': case '<': case '>': case '|':
        c = '_';
        break;
      default:
        break;
    }
  }
  return name;
}

}  // namespace rekkaapp
