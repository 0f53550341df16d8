// The player's import of a version 2.0 installation (used by the
// introduction wizard): the version 2.0 import plug-in is created by its
// class id and run on the open catalogue, with the settings sections, from
// the given file or, when none is given, from the default file.
#pragma once

#include <functional>
#include <string>

#include "include/catalogue.h"
#include "include/plugin.h"

namespace tunebay {

struct Version20ImportUi {
  // Shows a message ("Cannot load import module.", "Import failed.").
  std::function<void(const std::string& text)> message_box;
  // Called with true before the import runs and false after it; may be empty.
  std::function<void(bool busy)> wait_cursor;
};

// The flags the player passes: the settings too, and the path when one is
// given (kVersion20PathGiven), else the default file (kVersion20DefaultFile).
uint32_t Version20ImportFlags(const std::string& path);

enum class Version20Import {
  kImported,
  kNothingFound,  // the file is missing or holds no sections; no message shown
  kFailed,        // after one of the two messages
};

// Runs the import on database (which must be open) with progress as the
// plug-in's site (may be null). path: UTF-8, empty for the default file.
Version20Import ImportVersion20(ICatalogue* database, IPluginSite* progress, const std::string& path,
                     const Version20ImportUi& ui);

}  // namespace tunebay
