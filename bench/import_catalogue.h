// Benchmarks build their catalogues the way a person does: CDDB disc files
// imported with rekkatool import-xmcd (REKKATOOL_PATH), which also compacts
// the file afterwards when the import left it sparse.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rekka/catalogue_file.h"

namespace bench {

// A new catalogue at `path` holding the discs of `xmcd` (disc files one
// after another); ends the process when that fails.
inline void ImportCatalogue(const std::string& path, const std::string& xmcd) {
  std::filesystem::remove(path);
  if (FAILED(rekka::CatalogueFile::CreateNew(path))) std::abort();
  const std::string file = path + ".xmcd";
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(xmcd.data(), 1, xmcd.size(), f);
  std::fclose(f);
  std::vector<std::string> args{REKKATOOL_PATH, "import-xmcd", path,  "--category", "rock",
                                "--existing",   "update",      "--json", file};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Its counts would mix with the benchmark's report.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int status = 0;
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0 ||
      waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "bench: importing %s failed\n", file.c_str());
    std::abort();
  }
  std::filesystem::remove(file);
}

// One disc in the CDDB disc-file form: track times from the frame offsets
// and the disc length (whole seconds), 150 frames of lead-in.
inline std::string XmcdDisc(uint32_t id, const std::string& artist, const std::string& title,
                            const std::vector<std::string>& tracks, const std::vector<int32_t>& frames) {
  std::string out = "# xmcd\n#\n# Track frame offsets:\n";
  int32_t offset = 150;
  for (int32_t t : frames) {
    out += "#\t" + std::to_string(offset) + "\n";
    offset += t;
  }
  char line[64];
  std::snprintf(line, sizeof line, "#\n# Disc length: %d seconds\n#\nDISCID=%08x\n", offset / 75, id);
  out += line;
  out += "DTITLE=" + artist + " / " + title + "\n";
  for (size_t t = 0; t < tracks.size(); ++t) out += "TTITLE" + std::to_string(t) + "=" + tracks[t] + "\n";
  return out + "EXTD=\n.\n";
}

}  // namespace bench
