// PCM output to an ALSA playback device.
#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/pcm_sink.h"

namespace vantrel::cdaudio {
namespace {

constexpr unsigned kRate = 44100;

// ALSA reports configuration trouble (no sound card) on stderr by itself.
void QuietAlsaError(const char* file, int line, const char* function, int err, const char* fmt, ...) {
  const char* debug = std::getenv("REKKA_DEBUG");
  if (debug == nullptr || std::strcmp(debug, "1") != 0) return;
  std::fprintf(stderr, "cdaudio: alsa %s:%d %s: error %d: ", file, line, function, err);
  va_list args;
  va_start(args, fmt);
  std::vfprintf(stderr, fmt, args);
  va_end(args);
  std::fputc('\n', stderr);
}

void QuietAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaError); });
}
constexpr unsigned kLatencyMicroseconds = 200000;  // short enough for a prompt pause

class AlsaSink : public PcmSink {
 public:
  explicit AlsaSink(std::string name) : name_(std::move(name)) {}
  ~AlsaSink() override {
    if (pcm_ != nullptr) snd_pcm_close(pcm_);
  }

  HRESULT Prepare() override { return EnsureOpen(); }

  HRESULT Write(const uint8_t* samples, int frames) override {
    HRESULT hr = EnsureOpen();
    if (FAILED(hr)) return hr;
    while (frames > 0) {
      snd_pcm_sframes_t done = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames));
      if (done < 0) {
        // An underrun or a suspend is recoverable; anything else ends output.
        if (snd_pcm_recover(pcm_, static_cast<int>(done), 1) < 0) return CDAUDIO_E_OUTPUT;
        continue;
      }
      samples += done * 4;
      frames -= static_cast<int>(done);
    }
    return S_OK;
  }

  HRESULT Drain() override {
    if (pcm_ == nullptr) return S_OK;
    snd_pcm_drain(pcm_);
    snd_pcm_prepare(pcm_);
    return S_OK;
  }

  void Drop() override {
    if (pcm_ == nullptr) return;
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
  }

  int DelayFrames() override {
    if (pcm_ == nullptr) return 0;
    snd_pcm_sframes_t delay = 0;
    if (snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) return 0;
    return static_cast<int>(delay);
  }

 private:
  HRESULT EnsureOpen() {
    if (pcm_ != nullptr) return S_OK;
    if (failed_) return CDAUDIO_E_OUTPUT;
    QuietAlsa();
    snd_pcm_t* pcm = nullptr;
    if (snd_pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, 0) < 0) {
      failed_ = true;
      return CDAUDIO_E_OUTPUT;
    }
    if (snd_pcm_set_params(pcm, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kRate, 1,
                           kLatencyMicroseconds) < 0) {
      snd_pcm_close(pcm);
      failed_ = true;
      return CDAUDIO_E_OUTPUT;
    }
    pcm_ = pcm;
    return S_OK;
  }

  std::string name_;
  snd_pcm_t* pcm_ = nullptr;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<PcmSink> MakeAlsaSink(const std::string& device_name) {
  return std::make_unique<AlsaSink>(device_name);
}

std::unique_ptr<PcmSink> MakeSinkFromSpec(const std::string& spec) {
  if (spec.rfind("wav:", 0) == 0) return MakeWavSink(spec.substr(4));
  if (spec.rfind("alsa:", 0) == 0) return MakeAlsaSink(spec.substr(5));
  if (spec.empty()) return MakeAlsaSink("default");
  return MakeAlsaSink(spec);  // "default", "null" and other ALSA names
}

}  // namespace vantrel::cdaudio
