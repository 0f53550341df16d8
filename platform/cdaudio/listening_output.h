// The output a person listens through, named as VANTREL_CD_OUTPUT names it
// ("default", "null", "alsa:NAME", "wav:PATH"). ALSA's null device by the
// name "null" and a WAV file set no pace of their own: they get a real-time
// pacer, so that a range takes as long as on the disc. A device named with
// "alsa:" is taken as it is (and paces itself, or not).
#pragma once

#include <string>

#include "platform/cdaudio/device_manager.h"

namespace vantrel::cdaudio {

OutputConfig ListeningOutput(const std::string& spec);
// ListeningOutput of VANTREL_CD_OUTPUT, "default" when it is unset or empty.
OutputConfig ListeningOutputFromEnvironment();

}  // namespace vantrel::cdaudio
