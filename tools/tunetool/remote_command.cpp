/*
 * Turns the words after "remote" into one request, sends it to the running player and prints the
 * state it answers with as a word. The arguments are checked completely before anything is sent,
 * so a bad command line does not reach the player. The exit status is 2 for wrong usage, 1 when no
 * player runs or none answers, and 0 after an answer.
 */
#include "tools/tunetool/remote_command.h"

#include <cstdio>

#include "tunebay/instance_protocol.h"

namespace {

namespace instance = tunebay::instance;

int RemoteUsage() {
  std::fprintf(stderr,
               "usage: tunetool remote next|prev|stop|play|state|menu X Y\n"
               "  next, prev  the next or previous track\n"
               "  stop        stop; with a disc stopped it opens the door, with none it closes it\n"
               "  play        play or pause; with no disc it closes the door\n"
               "  state       print the player state\n"
               "  menu X Y    open the tray menu at the screen point X, Y\n");
  return 2;
}

const char* StateWord(int32_t state) {
  switch (state) {
    case 0: return "Not ready";
    case 1: return "Idle";
    case 2: return "Playing";
    case 3: return "Paused";
    default: return "Starting";
  }
}

}  // namespace

// A screen coordinate of the menu point: 0..65535.
bool ParseCoordinate(const std::string& text, int* value) {
  // At most five digits keep std::stoi within int, so it cannot throw here. "70000" passes this
  // test, is stored in value and then fails the range check below.
  if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoi(text);
  return *value <= 0xFFFF;
}

int RemoteCommand(const std::vector<std::string>& args) {
  if (args.size() < 2) return RemoteUsage();
  const std::string& what = args[1];
  // Each command has an exact argument count: four for menu, two for the others, counting "remote"
  // itself.
  if ((what == "menu") != (args.size() == 4) || (what != "menu" && args.size() != 2)) return RemoteUsage();
  instance::Request request;
  request.message = instance::kMessageRemote;
  int x = 0, y = 0;
  if (what == "menu") {
    if (!ParseCoordinate(args[2], &x) || !ParseCoordinate(args[3], &y)) return RemoteUsage();
    request.first = 0;
    // X fills the low 16 bits and Y the high 16: X 10, Y 20 gives 20 * 65536 + 10 = 1310730. The
    // shift is unsigned because a Y from 32768 up would overflow a signed int.
    request.second = static_cast<int32_t>(static_cast<uint32_t>(y) << 16 | static_cast<uint32_t>(x));
  } else if (what == "prev") {
    request.first = 1;
  } else if (what == "next") {
    request.first = 2;
  } else if (what == "stop") {
    request.first = 3;
  } else if (what == "play") {
    request.first = 4;
  } else if (what == "state") {
    request.message = instance::kMessageState;
  } else {
    return RemoteUsage();
  }
  int32_t answer = 0;
  switch (instance::SendToPlayer(request, 10000, &answer)) {
    case instance::Sent::kNoPlayer:
      std::fprintf(stderr, "tunetool: no player is running\n");
      return 1;
    case instance::Sent::kFailed:
      std::fprintf(stderr, "tunetool: the player did not answer\n");
      return 1;
    case instance::Sent::kAnswered:
      break;
  }
  std::printf("%s\n", StateWord(answer));
  return 0;
}
