// The command line of rekkatool: COMMAND CATALOGUE [ARGUMENTS] [--json]
// [--int]. Record ids are eight hexadecimal digits (fewer are accepted), or
// "global" for the global record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rekkatool {

struct CommandLine {
  std::string command;
  std::string catalogue;
  std::vector<std::string> arguments;  // after the catalogue, options removed
  bool json = false;
  bool as_int = false;
  bool quick = false;  // check: the structure only, not every record
};

// False (and *error set) for a missing command or catalogue, or an unknown
// option.
bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error);

struct RecordId {
  uint32_t kind;
  uint32_t key;
};
// "global" or a disc id other than 0 and FFFFFFFF.
bool ParseRecordId(const std::string& text, RecordId* id);
std::string FormatRecordId(const RecordId& id);

// The usage text.
const char* Usage();

}  // namespace rekkatool
