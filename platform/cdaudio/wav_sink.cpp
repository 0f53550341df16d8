// PCM output to a WAV file: a 44-byte RIFF header (PCM, 2 channels, 44100 Hz,
// 16 bits) followed by the samples. The two size fields are rewritten after
// every Drain and Release and on destruction, so the file is valid between
// ranges. Releasing keeps the file: every range of a device goes into it.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/pcm_sink.h"

namespace vantrel::cdaudio {
namespace {

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

class WavSink : public PcmSink {
 public:
  explicit WavSink(std::string path) : path_(std::move(path)) {}
  ~WavSink() override {
    if (file_ != nullptr) {
      WriteHeader();
      std::fclose(file_);
    }
  }

  HRESULT Prepare() override {
    written_since_prepare_ = 0;
    if (file_ == nullptr && !Open()) return CDAUDIO_E_OUTPUT;
    return S_OK;
  }

  HRESULT Write(const uint8_t* samples, int frames) override {
    if (file_ == nullptr && !Open()) return CDAUDIO_E_OUTPUT;
    const size_t bytes = static_cast<size_t>(frames) * 4;
    if (std::fwrite(samples, 1, bytes, file_) != bytes) return CDAUDIO_E_OUTPUT;
    data_bytes_ += bytes;
    written_since_prepare_ += frames;
    return S_OK;
  }

  HRESULT Drain() override {
    if (file_ == nullptr) return S_OK;
    return WriteHeader() ? S_OK : CDAUDIO_E_OUTPUT;
  }

  void Release() override {
    if (file_ != nullptr) WriteHeader();
  }
  int64_t FramesHeard() override { return written_since_prepare_; }

 private:
  bool Open() {
    file_ = std::fopen(path_.c_str(), "wb");
    return file_ != nullptr && WriteHeader();
  }

  bool WriteHeader() {
    uint8_t h[44];
    std::memcpy(h, "RIFF", 4);
    PutLe32(h + 4, static_cast<uint32_t>(36 + data_bytes_));
    std::memcpy(h + 8, "WAVEfmt ", 8);
    PutLe32(h + 16, 16);
    PutLe16(h + 20, 1);           // PCM
    PutLe16(h + 22, 2);           // channels
    PutLe32(h + 24, 44100);       // sample rate
    PutLe32(h + 28, 44100 * 4);   // bytes per second
    PutLe16(h + 32, 4);           // bytes per sample frame
    PutLe16(h + 34, 16);          // bits per sample
    std::memcpy(h + 36, "data", 4);
    PutLe32(h + 40, static_cast<uint32_t>(data_bytes_));
    const long end = std::ftell(file_);
    bool ok = std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(h, 1, sizeof h, file_) == sizeof h;
    if (end > 0) ok = std::fseek(file_, end, SEEK_SET) == 0 && ok;
    return std::fflush(file_) == 0 && ok;
  }

  std::string path_;
  std::FILE* file_ = nullptr;
  size_t data_bytes_ = 0;
  std::atomic<int64_t> written_since_prepare_{0};
};

}  // namespace

std::unique_ptr<PcmSink> MakeWavSink(const std::string& path) {
  return std::make_unique<WavSink>(path);
}

}  // namespace vantrel::cdaudio
