// tunetool: CD drives and disc images from the command line.
//
//   tunetool drives
//   tunetool toc DRIVE|IMAGE [--json]
//   tunetool play DRIVE|IMAGE [--track N] [--output SPEC]
//   tunetool eject DRIVE|IMAGE [--close]
//   tunetool cddb query DRIVE|IMAGE | cddb read CATEGORY ID [options]
//   tunetool remote next|prev|stop|play|state|menu X Y
//   tunetool output [SPEC]
//
// DRIVE is a letter (D or D:), a drive number or a device path; IMAGE a .cue,
// .toc or .nrg file, which gets a virtual drive after the detected ones.
// SPEC is "default" (ALSA's default device), "null", "alsa:NAME" or
// "wav:PATH"; VANTREL_CD_OUTPUT sets it too. Playing takes as long as the
// tracks do, also to "null" and "wav:".
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/listening_output.h"
#include "platform/cdaudio/pcm_sink.h"
#include "tools/tunetool/cddb_command.h"
#include "tools/tunetool/remote_command.h"
#include "tools/tunetool/toc_report.h"
#include "tunelib/mcilib/mcilib.h"

namespace cd = vantrel::cdaudio;

namespace {

std::atomic<bool> g_interrupted{false};

void OnInterrupt(int) { g_interrupted = true; }

int Usage() {
  std::fprintf(stderr,
               "usage: tunetool drives\n"
               "       tunetool toc DRIVE|IMAGE [--json]\n"
               "       tunetool play DRIVE|IMAGE [--track N] [--output SPEC]\n"
               "       tunetool eject DRIVE|IMAGE [--close]\n"
               "       tunetool cddb query DRIVE|IMAGE | cddb read CATEGORY ID  (see tunetool cddb)\n"
               "       tunetool remote next|prev|stop|play|state|menu X Y\n"
               "       tunetool output [SPEC]   (does the sound output open?)\n");
  return 2;
}

int Fail(const char* what, const std::string& label, HRESULT hr) {
  std::fprintf(stderr, "tunetool: %s %s (%s, 0x%08x)\n", what, label.c_str(), cd::CdErrorText(hr),
               static_cast<unsigned>(hr));
  return 1;
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A drive of the table, or a virtual drive for an image file.
std::optional<cd::DriveEntry> ResolveTarget(const std::string& name) {
  cd::DriveTable& drives = cd::DeviceManager::Instance().drives();
  if (IsRegularFile(name)) {
    const std::optional<int> number = drives.AddImage(name);
    return number.has_value() ? drives.Find(*number) : std::nullopt;
  }
  return drives.Resolve(name);
}

int Drives() {
  const std::vector<cd::DriveEntry> entries = cd::DeviceManager::Instance().drives().Entries();
  if (entries.empty()) std::printf("No CD drives found.\n");
  for (const cd::DriveEntry& entry : entries) {
    std::printf("%s  %s\n", cd::DriveTable::Label(entry).c_str(),
                entry.kind == cd::DriveKind::kDrive ? "CD drive" : "disc image");
  }
  return 0;
}

HRESULT ReadToc(TocReport* report) {
  int count = 0;
  HRESULT hr = CdGetToc(&count, report->positions);
  if (FAILED(hr)) return hr;
  for (int i = 0; i < count; ++i) {
    uint32_t type = 0;
    if (FAILED(hr = CdGetTrackType(i, &type))) return hr;
    report->table.audio[i] = type == cd::kTrackAudio;
  }
  FillDiscTable(&report->table, count, report->positions);
  char identity[16] = {};
  if (SUCCEEDED(CdGetIdentity(identity, 15))) report->identity = identity;
  report->table.media_id = ParseMediaId(identity);
  return S_OK;
}

int Toc(const cd::DriveEntry& drive, bool json) {
  TocReport report;
  report.drive_label = cd::DriveTable::Label(drive);
  HRESULT hr = CdOpen(drive.number);
  if (FAILED(hr)) return Fail("cannot open", report.drive_label, hr);
  hr = ReadToc(&report);
  CdClose();
  if (FAILED(hr)) return Fail("cannot read the disc in", report.drive_label, hr);
  std::fputs(json ? TocJson(report).c_str() : TocText(report).c_str(), stdout);
  return 0;
}

void PrintPosition(uint32_t position, const std::string& label, bool final_line) {
  std::printf("\r  Track %02d  %02d:%02d.%02d   %s%s", cd::TmsfTrack(position), cd::TmsfMinutes(position),
              cd::TmsfSeconds(position), cd::TmsfFrames(position), label.c_str(), final_line ? "\n" : "");
  std::fflush(stdout);
}

int Play(const cd::DriveEntry& drive, int track) {
  const std::string label = cd::DriveTable::Label(drive);
  HRESULT hr = CdOpen(drive.number);
  if (FAILED(hr)) return Fail("cannot open", label, hr);
  TocReport report;
  if (FAILED(hr = ReadToc(&report))) {
    CdClose();
    return Fail("cannot read the disc in", label, hr);
  }
  uint32_t from = 0, to = 0;
  if (track != 0) {
    if (track < 1 || track > report.table.track_count) {
      CdClose();
      return Fail("no such track on", label, cd::CDAUDIO_E_OUT_OF_RANGE);
    }
    const int frames = report.table.frame_offsets[track] - report.table.frame_offsets[track - 1];
    const uint32_t length = cd::FramesToMsf(frames);
    from = cd::PackTmsf(track, 0, 0, 0);
    to = cd::PackTmsf(track, cd::MsfMinutes(length), cd::MsfSeconds(length), cd::MsfFrames(length));
  } else {
    from = cd::PackTmsf(1, 0, 0, 0);
  }
  cd::NoticeQueue notices;
  if (FAILED(hr = CdPlay(from, to, &notices))) {
    CdClose();
    return Fail("cannot play", label, hr);
  }
  std::signal(SIGINT, OnInterrupt);
  std::signal(SIGTERM, OnInterrupt);
  uint32_t outcome = 0;
  uint32_t mode = 0, position = 0, length = 0;
  while (outcome == 0 && !g_interrupted) {
    if (notices.WaitFor(std::chrono::milliseconds(250))) {
      notices.Drain([&](const cd::Notice& notice) { outcome = notice.code; });
    }
    if (SUCCEEDED(CdGetStatus(&mode, &position, &length)) && mode == cd::kModePlaying) {
      PrintPosition(position, label, false);
    }
  }
  if (g_interrupted) CdStop(nullptr);
  CdGetStatus(&mode, &position, &length);
  PrintPosition(position, label, true);
  CdClose();
  if (g_interrupted) return 130;
  if (outcome != cd::kNoticeSuccessful) {
    std::fprintf(stderr, "tunetool: playing %s failed\n", label.c_str());
    return 1;
  }
  return 0;
}

// Opens the sound output once: exit status 0 when it can be played to.
int CheckOutput(const std::string& spec) {
  const HRESULT hr = cd::MakeSinkFromSpec(spec)->Prepare();
  if (FAILED(hr)) return Fail("cannot open the sound output", spec, hr);
  std::printf("%s: opens\n", spec.c_str());
  return 0;
}

int Eject(const cd::DriveEntry& drive, bool close_door) {
  const std::string label = cd::DriveTable::Label(drive);
  HRESULT hr = CdOpen(drive.number);
  if (FAILED(hr)) return Fail("cannot open", label, hr);
  hr = close_door ? CdCloseDoor(nullptr) : CdEject(nullptr);
  CdClose();
  if (FAILED(hr)) return Fail(close_door ? "cannot close the door of" : "cannot eject", label, hr);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string command = args[0];
  if (command == "drives") return args.size() == 1 ? Drives() : Usage();
  if (command == "cddb") return CddbCommand(args);
  if (command == "remote") return RemoteCommand(args);
  if (command == "output") {
    if (args.size() > 2) return Usage();
    const char* spec = std::getenv("VANTREL_CD_OUTPUT");
    return CheckOutput(args.size() == 2 ? args[1] : spec != nullptr && *spec != '\0' ? spec : "default");
  }
  if (args.size() < 2) return Usage();

  bool json = false, close_door = false;
  int track = 0;
  std::string output;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--json" && command == "toc") {
      json = true;
    } else if (args[i] == "--close" && command == "eject") {
      close_door = true;
    } else if (args[i] == "--track" && command == "play" && i + 1 < args.size()) {
      track = std::atoi(args[++i].c_str());
      if (track < 1) return Usage();
    } else if (args[i] == "--output" && command == "play" && i + 1 < args.size()) {
      output = args[++i];
    } else {
      return Usage();
    }
  }
  if (command != "toc" && command != "play" && command != "eject") return Usage();
  // Played in real time, as a player plays, also to "null" and "wav:".
  cd::DeviceManager::Instance().SetOutput(output.empty() ? cd::ListeningOutputFromEnvironment()
                                                         : cd::ListeningOutput(output));

  const std::optional<cd::DriveEntry> drive = ResolveTarget(args[1]);
  if (!drive.has_value()) return Fail("no drive or image", args[1], cd::CDAUDIO_E_NO_DRIVE);
  if (command == "toc") return Toc(*drive, json);
  if (command == "play") return Play(*drive, track);
  return Eject(*drive, close_door);
}
