// rekkatool: inspect and script a disc catalogue from the command line.
#include <cstdio>
#include <string>
#include <vector>

#include "tools/rekkatool/command_line.h"
#include "tools/rekkatool/commands.h"
#include "tools/rekkatool/import_commands.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
    std::fputs(rekkatool::Usage(), stdout);
    std::fputs(rekkatool::ImportUsage(), stdout);
    return 0;
  }
  if (rekkatool::IsImportCommand(args)) return rekkatool::RunImportCommand(args);
  rekkatool::CommandLine command;
  std::string error;
  if (!rekkatool::ParseCommandLine(args, &command, &error)) {
    std::fprintf(stderr, "rekkatool: %s\n%s", error.c_str(), rekkatool::Usage());
    return 2;
  }
  return rekkatool::RunCommand(command);
}
