// Page addresses as the browser builds and reads them. Reading follows the
// page server's own patterns: the catalogue path is at most 1023 characters
// and ends at the first "?", the disc id is hexadecimal, the track index
// decimal and counted from 0.
#pragma once

#include <cstdint>
#include <string>

namespace rekkaapp {

struct ShownPage {
  enum class Kind { kOther, kDisc, kTrack, kLetterList };
  Kind kind = Kind::kOther;
  uint32_t disc = 0;
  int track = -1;

  // A disc's page or one of its tracks' pages.
  bool names_disc() const { return kind == Kind::kDisc || kind == Kind::kTrack; }
};

ShownPage ReadPageAddress(const std::string& address);

std::string StartPageAddress(const std::string& catalogue);              // "rekka:%s"
std::string DiscPageAddress(const std::string& catalogue, uint32_t disc);  // "rekka:%s?disc=%08lx"

// The letter word of a letter page ("A" to "Z", "digits", "other"); empty
// for any other address.
std::string LetterOfPage(const std::string& address);

// A page title made fit for a file name: / \ : ? * " < > | become "_".
std::string FileNameOfTitle(const std::string& title);

}  // namespace rekkaapp
