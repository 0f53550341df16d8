#include "platform/cdaudio/stream_volume.h"

#include <algorithm>
#include <vector>

namespace vantrel::cdaudio {

namespace {

int Clamp(int value) { return std::clamp(value, 0, kFullVolume); }

int16_t Scaled(int16_t sample, int gain) {
  return static_cast<int16_t>(static_cast<int32_t>(sample) * gain / kFullVolume);
}

class VolumeSink : public PcmSink {
 public:
  VolumeSink(std::unique_ptr<PcmSink> sink, std::shared_ptr<const StreamVolume> volume)
      : sink_(std::move(sink)), volume_(std::move(volume)) {}

  HRESULT Prepare() override { return sink_->Prepare(); }
  HRESULT Write(const uint8_t* samples, int frames) override {
    if (volume_->full() || frames <= 0) return sink_->Write(samples, frames);
    buffer_.assign(samples, samples + static_cast<size_t>(frames) * 4);
    ApplyVolume(*volume_, buffer_.data(), frames);
    return sink_->Write(buffer_.data(), frames);
  }
  HRESULT Drain() override { return sink_->Drain(); }
  void Release() override {
    sink_->Release();
    buffer_ = {};  // a run's worth of samples is not kept while nothing plays
  }
  int64_t FramesHeard() override { return sink_->FramesHeard(); }
  void Interrupt() override { sink_->Interrupt(); }

 private:
  std::unique_ptr<PcmSink> sink_;
  std::shared_ptr<const StreamVolume> volume_;
  std::vector<uint8_t> buffer_;
};

}  // namespace

void StreamVolume::Set(int left, int right) {
  left_.store(Clamp(left), std::memory_order_relaxed);
  right_.store(Clamp(right), std::memory_order_relaxed);
}

void ApplyVolume(const StreamVolume& volume, uint8_t* samples, int frames) {
  const int gains[2] = {volume.left(), volume.right()};
  for (int i = 0; i < frames * 2; ++i) {
    uint8_t* at = samples + static_cast<size_t>(i) * 2;
    const auto sample = static_cast<int16_t>(static_cast<uint16_t>(at[0] | (at[1] << 8)));
    const auto scaled = static_cast<uint16_t>(Scaled(sample, gains[i % 2]));
    at[0] = static_cast<uint8_t>(scaled & 0xFF);
    at[1] = static_cast<uint8_t>(scaled >> 8);
  }
}

std::unique_ptr<PcmSink> WithStreamVolume(std::unique_ptr<PcmSink> sink,
                                          std::shared_ptr<const StreamVolume> volume) {
  return std::make_unique<VolumeSink>(std::move(sink), std::move(volume));
}

}  // namespace vantrel::cdaudio
