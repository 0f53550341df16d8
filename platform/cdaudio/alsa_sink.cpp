// PCM output to an ALSA playback device.
#include <alsa/asoundlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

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
// Two seconds of sound in four periods: the writer and the sound server wake
// about twice a second, and a drive that hesitates has time to catch up.
constexpr unsigned kBufferMicroseconds = 2000000;
constexpr unsigned kPeriods = 4;
// Playing starts once this much is queued (a tenth of a second), not when the
// whole buffer is full, so that play and resume are heard at once.
constexpr snd_pcm_uframes_t kStartFrames = kRate / 10;
// Twenty milliseconds: more than a sound server's estimate of its delay was
// seen to be off by on a busy machine.
constexpr snd_pcm_sframes_t kDelayMargin = kRate / 50;
// The end of a range: the last tenth of a second is left to ALSA's own
// (blocking) drain.
constexpr snd_pcm_sframes_t kFinalDrainFrames = kRate / 10;

// Sets a playback stream up for CD-DA: interleaved S16_LE stereo at 44100 Hz
// with the buffer above; the device may round buffer and periods.
int Configure(snd_pcm_t* pcm) {
  snd_pcm_hw_params_t* hw = nullptr;
  snd_pcm_hw_params_alloca(&hw);
  int err = snd_pcm_hw_params_any(pcm, hw);
  if (err >= 0) err = snd_pcm_hw_params_set_rate_resample(pcm, hw, 1);
  if (err >= 0) err = snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED);
  if (err >= 0) err = snd_pcm_hw_params_set_format(pcm, hw, SND_PCM_FORMAT_S16_LE);
  if (err >= 0) err = snd_pcm_hw_params_set_channels(pcm, hw, 2);
  unsigned rate = kRate;
  if (err >= 0) err = snd_pcm_hw_params_set_rate(pcm, hw, rate, 0);
  unsigned buffer_us = kBufferMicroseconds;
  if (err >= 0) err = snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_us, nullptr);
  unsigned periods = kPeriods;
  if (err >= 0) err = snd_pcm_hw_params_set_periods_near(pcm, hw, &periods, nullptr);
  if (err >= 0) err = snd_pcm_hw_params(pcm, hw);
  if (err < 0) return err;

  snd_pcm_uframes_t buffer = 0, period = 0;
  if ((err = snd_pcm_get_params(pcm, &buffer, &period)) < 0) return err;
  snd_pcm_sw_params_t* sw = nullptr;
  snd_pcm_sw_params_alloca(&sw);
  err = snd_pcm_sw_params_current(pcm, sw);
  if (err >= 0) err = snd_pcm_sw_params_set_start_threshold(pcm, sw, std::min(kStartFrames, buffer));
  if (err >= 0) err = snd_pcm_sw_params_set_avail_min(pcm, sw, period);
  if (err >= 0) err = snd_pcm_sw_params(pcm, sw);
  return err;
}

class AlsaSink : public PcmSink {
 public:
  explicit AlsaSink(std::string name)
      : name_(std::move(name)), interrupt_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
  ~AlsaSink() override {
    Release();
    if (interrupt_ >= 0) close(interrupt_);
  }

  HRESULT Prepare() override {
    ClearInterrupt();
    const HRESULT hr = EnsureOpen();
    std::lock_guard lock(mutex_);
    written_ = 0;
    drained_ = false;
    return hr;
  }

  HRESULT Write(const uint8_t* samples, int frames) override {
    HRESULT hr = EnsureOpen();
    if (FAILED(hr)) return hr;
    while (frames > 0) {
      snd_pcm_sframes_t done = 0;
      {
        std::lock_guard lock(mutex_);
        done = snd_pcm_writei(pcm_, samples, static_cast<snd_pcm_uframes_t>(frames));
        if (done > 0) {
          written_ += done;
          drained_ = false;
        }
      }
      if (done == -EAGAIN) {
        if ((hr = WaitForRoom()) != S_OK) return hr;
        continue;
      }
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
    // A range shorter than the start threshold has not started yet.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED) snd_pcm_start(pcm_);
    // Sleep while most of the queue plays out, so that a stop can still cut
    // in; a device whose delay never goes down is given up on in time.
    for (int waited_ms = 0; waited_ms < 2 * static_cast<int>(kBufferMicroseconds / 1000);) {
      snd_pcm_sframes_t delay = 0;
      if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING || snd_pcm_delay(pcm_, &delay) < 0 ||
          delay <= kFinalDrainFrames) {
        break;
      }
      const int ms = static_cast<int>((delay - kFinalDrainFrames) * 1000 / kRate) + 1;
      if (WaitForInterrupt(ms)) return S_FALSE;
      waited_ms += ms;
    }
    // The last of it: ALSA waits until the device (or the sound server,
    // whose own delay is only an estimate) has played everything.
    snd_pcm_nonblock(pcm_, 0);
    const bool played_out = snd_pcm_drain(pcm_) >= 0;
    snd_pcm_nonblock(pcm_, 1);
    std::lock_guard lock(mutex_);
    drained_ = played_out;
    return S_OK;
  }

  void Release() override {
    std::lock_guard lock(mutex_);
    if (pcm_ == nullptr) return;
    snd_pcm_drop(pcm_);
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  int64_t FramesHeard() override {
    std::lock_guard lock(mutex_);
    // Drained, everything written has been heard; a sound server's estimate
    // of its delay need not say so.
    if (drained_) return written_;
    snd_pcm_sframes_t delay = 0;
    if (pcm_ == nullptr || snd_pcm_delay(pcm_, &delay) < 0 || delay < 0) delay = 0;
    // Through a sound server the delay is the server's estimate, which runs
    // ahead when the server is late; what is told as heard errs on the safe
    // side, so that a resume repeats a few milliseconds instead of skipping.
    if (delay > 0) delay += kDelayMargin;
    return std::max<int64_t>(0, written_ - delay);
  }

  void Interrupt() override {
    const uint64_t one = 1;
    if (interrupt_ >= 0) {
      [[maybe_unused]] ssize_t n = write(interrupt_, &one, sizeof one);
    }
  }

 private:
  HRESULT EnsureOpen() {
    std::lock_guard lock(mutex_);
    if (pcm_ != nullptr) return S_OK;
    QuietAlsa();
    snd_pcm_t* pcm = nullptr;
    // Non-blocking: a busy device fails at once, and writes wait in poll,
    // where a stop can wake them.
    if (snd_pcm_open(&pcm, name_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      return CDAUDIO_E_OUTPUT;
    }
    if (Configure(pcm) < 0) {
      snd_pcm_close(pcm);
      return CDAUDIO_E_OUTPUT;
    }
    pcm_ = pcm;
    return S_OK;
  }

  // Waits until the device takes more samples: S_OK, S_FALSE when
  // interrupted, CDAUDIO_E_OUTPUT when the device cannot be waited on.
  HRESULT WaitForRoom() {
    const int count = snd_pcm_poll_descriptors_count(pcm_);
    if (count <= 0) return CDAUDIO_E_OUTPUT;
    std::vector<pollfd> fds(static_cast<size_t>(count) + 1);
    if (snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(count)) != count) {
      return CDAUDIO_E_OUTPUT;
    }
    fds[static_cast<size_t>(count)] = {interrupt_, POLLIN, 0};
    for (;;) {
      if (poll(fds.data(), fds.size(), -1) < 0) {
        if (errno == EINTR) continue;
        return CDAUDIO_E_OUTPUT;
      }
      if (fds[static_cast<size_t>(count)].revents & POLLIN) return S_FALSE;
      unsigned short events = 0;
      if (snd_pcm_poll_descriptors_revents(pcm_, fds.data(), static_cast<unsigned>(count), &events) < 0) {
        return CDAUDIO_E_OUTPUT;
      }
      // POLLERR: an underrun or a suspend, which the next write recovers.
      if (events & (POLLOUT | POLLERR)) return S_OK;
    }
  }

  // true when interrupted within ms milliseconds.
  bool WaitForInterrupt(int ms) {
    pollfd fd = {interrupt_, POLLIN, 0};
    return poll(&fd, 1, ms) > 0;
  }

  void ClearInterrupt() {
    uint64_t count = 0;
    if (interrupt_ >= 0) {
      [[maybe_unused]] ssize_t n = read(interrupt_, &count, sizeof count);
    }
  }

  std::string name_;
  int interrupt_;
  // pcm_ and written_ against FramesHeard from the owner thread; writes hold
  // it only while handing samples over, never while waiting.
  std::mutex mutex_;
  snd_pcm_t* pcm_ = nullptr;
  int64_t written_ = 0;  // frames since Prepare
  bool drained_ = false;  // a Drain has played out everything written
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
