#include "tools/rekkatool/command_line.h"

#include <cstdio>

namespace rekkatool {

bool ParseCommandLine(const std::vector<std::string>& args, CommandLine* out, std::string* error) {
  *out = CommandLine{};
  std::vector<std::string> positional;
  bool options_done = false;
  for (const std::string& a : args) {
    if (!options_done && a == "--") {
      options_done = true;
    } else if (!options_done && a == "--json") {
      out->json = true;
    } else if (!options_done && a == "--int") {
      out->as_int = true;
    } else if (!options_done && a == "--quick") {
      out->quick = true;
    } else if (!options_done && a.size() > 2 && a.compare(0, 2, "--") == 0) {
      *error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) {
    *error = "no command given";
    return false;
  }
  out->command = positional[0];
  if (positional.size() < 2) {
    *error = "no catalogue given";
    return false;
  }
  out->catalogue = positional[1];
  out->arguments.assign(positional.begin() + 2, positional.end());
  return true;
}

bool ParseRecordId(const std::string& text, RecordId* id) {
  if (text == "global") {
    *id = {1, 0};
    return true;
  }
  if (text.empty() || text.size() > 8) return false;
  uint32_t key = 0;
  for (char c : text) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return false;
    }
    key = key * 16 + static_cast<uint32_t>(digit);
  }
  if (key == 0 || key == 0xFFFFFFFFu) return false;
  *id = {2, key};
  return true;
}

std::string FormatRecordId(const RecordId& id) {
  if (id.kind == 1) return "global";
  char text[16];
  std::snprintf(text, sizeof text, "%08x", id.key);
  return text;
}

const char* Usage() {
  return "usage: rekkatool COMMAND CATALOGUE [ARGUMENTS] [--json]\n"
         "\n"
         "  create CATALOGUE               make a new, empty catalogue\n"
         "  info CATALOGUE                 path, time stamp, discs, buckets, file size\n"
         "  list CATALOGUE                 disc ids with artist and title\n"
         "  show CATALOGUE ID              every field of a record\n"
         "  get CATALOGUE ID FIELD         one field's value\n"
         "  put CATALOGUE ID FIELD VALUE   set a field (text; --int for an integer)\n"
         "  delete-field CATALOGUE ID FIELD\n"
         "  delete CATALOGUE ID            remove a disc record\n"
         "  lookup CATALOGUE FIELD...      distinct values of fields and their discs\n"
         "  check CATALOGUE [--quick]      read everything, report damage, change nothing\n"
         "                                 (--quick: the structure only, as the browser's open)\n"
         "  export CATALOGUE               everything as JSON\n"
         "  compact CATALOGUE              rewrite it without free space, streams in one piece\n"
         "  page ADDRESS                   the page of a rekka: address (HTML)\n"
         "\n"
         "ID is a disc id in hexadecimal (1502fb03) or \"global\" for the settings record.\n"
         "Exit status: 0 done, 1 failed (or damage found by check), 2 wrong usage.\n"
         "info, list and the exports of a damaged catalogue give what can be read, tell the\n"
         "damage on standard error and end with 1.\n";
}

}  // namespace rekkatool
