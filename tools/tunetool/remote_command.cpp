#include "tools/tunetool/remote_command.h"

#include <cstdio>

#include "tunebay/instance_protocol.h"

namespace {

namespace instance = tunebay::instance;

int RemoteUsage() {
  std::fprintf(stderr,
               "usage: tunetool remote next|prev|stop|play|state\n"
               "  next, prev  the next or previous track\n"
               "  stop        stop; with a disc stopped it opens the door, with none it closes it\n"
               "  play        play or pause; with no disc it closes the door\n"
               "  state       print the player state\n");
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

int RemoteCommand(const std::vector<std::string>& args) {
  if (args.size() != 2) return RemoteUsage();
  const std::string& what = args[1];
  instance::Request request;
  request.message = instance::kMessageRemote;
  if (what == "prev") {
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
