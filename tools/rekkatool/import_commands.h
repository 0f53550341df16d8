// rekkatool's import and export commands: the catalogue's plug-ins without
// their dialogs, run from the command line.
//
//   import-xmcd CATALOGUE --category NAME [--no-times]
//               [--artist-filter TEXT [--contains]] [--title-filter TEXT [--contains]]
//               [--existing ask|update|skip] [--json] FILE...
//   import-v20 CATALOGUE [FILE] [--settings] [--existing ask|update|skip] [--json]
//
//   export-xmcd CATALOGUE FOLDER [--json]
//   export-csv CATALOGUE FILE [--json]
//
// All print the statistics (processed, created, updated, skipped).
#pragma once

#include <string>
#include <vector>

namespace rekkatool {

// Whether args (the command line without the program) name an import command.
bool IsImportCommand(const std::vector<std::string>& args);
// Runs it; returns the exit status (0 done, 1 failed, 2 wrong usage).
int RunImportCommand(const std::vector<std::string>& args);

// The usage lines of the import commands.
const char* ImportUsage();

}  // namespace rekkatool
