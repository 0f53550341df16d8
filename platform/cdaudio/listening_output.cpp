#include "platform/cdaudio/listening_output.h"

#include <cstdlib>

#include "platform/cdaudio/pacer.h"

namespace vantrel::cdaudio {

OutputConfig ListeningOutput(const std::string& spec) {
  OutputConfig config = OutputFromSpec(spec);
  if (spec == "null" || spec.rfind("wav:", 0) == 0) {
    config.make_pacer = [] { return std::shared_ptr<Pacer>(MakeRealTimePacer()); };
  }
  return config;
}

OutputConfig ListeningOutputFromEnvironment() {
  const char* spec = std::getenv("VANTREL_CD_OUTPUT");
  return ListeningOutput(spec != nullptr && *spec != '\0' ? spec : "default");
}

}  // namespace vantrel::cdaudio
