#include "platform/cdaudio/cd_device.h"

#include <algorithm>
#include <vector>

#include "platform/cdaudio/cd_errors.h"

namespace vantrel::cdaudio {
namespace {

// Three seconds of unreadable sectors in a row: the disc or drive is gone.
constexpr int kGiveUpSectors = 3 * kFramesPerSecond;
// The reading thread reads a second of sound at a time and hands it to the
// output in one write, then sleeps in that write until the output has room.
constexpr int kRunSectors = kFramesPerSecond;

}  // namespace

CdAudioDevice::CdAudioDevice(uint32_t id, std::unique_ptr<Medium> medium,
                             std::unique_ptr<PcmSink> sink, std::shared_ptr<Pacer> pacer)
    : id_(id), medium_(std::move(medium)), sink_(std::move(sink)), pacer_(std::move(pacer)) {}

CdAudioDevice::~CdAudioDevice() { StopReading(kNoticeAborted); }

HRESULT CdAudioDevice::SetTimeFormat(TimeFormat format) {
  format_ = format;
  return S_OK;
}

HRESULT CdAudioDevice::GetMode(uint32_t* mode) {
  if (mode == nullptr) return E_POINTER;
  *mode = ModeAfter(EnsureDisc());  // one look at the drive
  return S_OK;
}

HRESULT CdAudioDevice::GetStatus(uint32_t* mode, uint32_t* position, uint32_t* msf) {
  if (mode == nullptr || position == nullptr || msf == nullptr) return E_POINTER;
  const HRESULT disc = EnsureDisc();  // one look at the drive for all three
  *mode = ModeAfter(disc);
  if (FAILED(disc)) return S_OK;
  *position = CurrentPosition();
  *msf = DiscLength();
  return S_OK;
}

uint32_t CdAudioDevice::ModeAfter(HRESULT disc) const {
  if (reader_.joinable()) return kModePlaying;
  if (disc == CDAUDIO_E_DOOR_OPEN) return kModeDoorOpen;
  return SUCCEEDED(disc) ? kModeStopped : kModeNotReady;
}

HRESULT CdAudioDevice::EnsureDisc() {
  ReapFinished();
  if (reader_.joinable()) return S_OK;  // the disc being played is there
  const MediumState state = medium_->Probe();
  if (state == MediumState::kDoorOpen) return CDAUDIO_E_DOOR_OPEN;
  if (state == MediumState::kNoDisc) {
    const HRESULT why = medium_->LastError();
    return FAILED(why) ? why : CDAUDIO_E_NOT_READY;
  }
  if (!(medium_->Toc() == toc_)) {
    // Another disc: stand at its first track.
    toc_ = medium_->Toc();
    position_ = toc_.tracks.front().start;
    position_skip_ = 0;
  }
  return S_OK;
}

HRESULT CdAudioDevice::GetPosition(uint32_t* position) {
  if (position == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  *position = CurrentPosition();
  return S_OK;
}

uint32_t CdAudioDevice::CurrentPosition() {
  if (!reader_.joinable()) return EncodePosition(position_);
  last_reported_ = HeardAddress();
  return EncodePosition(last_reported_);
}

uint32_t CdAudioDevice::DiscLength() const { return FramesToMsf(toc_.leadout - toc_.tracks.front().start); }

HRESULT CdAudioDevice::GetLength(uint32_t* msf) {
  if (msf == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  *msf = DiscLength();
  return S_OK;
}

HRESULT CdAudioDevice::GetTrackCount(int* count) {
  if (count == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  *count = toc_.TrackCount();
  return S_OK;
}

HRESULT CdAudioDevice::GetTrackPosition(int track, uint32_t* position) {
  if (position == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  if (track < 1 || track > toc_.TrackCount()) return CDAUDIO_E_OUT_OF_RANGE;
  *position = format_ == TimeFormat::kTmsf
                  ? PackTmsf(track, 0, 0, 0)
                  : FramesToMsf(toc_.tracks[static_cast<size_t>(track - 1)].start);
  return S_OK;
}

HRESULT CdAudioDevice::GetTrackLength(int track, uint32_t* msf) {
  if (msf == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  if (track < 1 || track > toc_.TrackCount()) return CDAUDIO_E_OUT_OF_RANGE;
  *msf = FramesToMsf(toc_.TrackLength(track));
  return S_OK;
}

HRESULT CdAudioDevice::GetTrackType(int track, uint32_t* type) {
  if (type == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  if (track < 1 || track > toc_.TrackCount()) return CDAUDIO_E_OUT_OF_RANGE;
  *type = toc_.tracks[static_cast<size_t>(track - 1)].audio ? kTrackAudio : kTrackOther;
  return S_OK;
}

HRESULT CdAudioDevice::GetIdentity(std::string* identity) {
  if (identity == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  *identity = MediaIdentity(toc_);
  return S_OK;
}

HRESULT CdAudioDevice::GetToc(DiscToc* toc) {
  if (toc == nullptr) return E_POINTER;
  const HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  *toc = toc_;
  return S_OK;
}

HRESULT CdAudioDevice::DecodePosition(uint32_t position, bool is_end, int* address) const {
  int at = 0;
  if (format_ == TimeFormat::kTmsf) {
    const int track = TmsfTrack(position);
    if (track < 1 || track > toc_.TrackCount()) return CDAUDIO_E_OUT_OF_RANGE;
    if (TmsfSeconds(position) > 59 || TmsfFrames(position) >= kFramesPerSecond) {
      return CDAUDIO_E_OUT_OF_RANGE;
    }
    at = toc_.tracks[static_cast<size_t>(track - 1)].start +
         (TmsfMinutes(position) * 60 + TmsfSeconds(position)) * kFramesPerSecond +
         TmsfFrames(position);
  } else {
    if (MsfSeconds(position) > 59 || MsfFrames(position) >= kFramesPerSecond) {
      return CDAUDIO_E_OUT_OF_RANGE;
    }
    at = MsfToFrames(position);
  }
  const int last = is_end ? toc_.leadout : toc_.leadout - 1;
  if (at < toc_.tracks.front().start || at > last) return CDAUDIO_E_OUT_OF_RANGE;
  *address = at;
  return S_OK;
}

uint32_t CdAudioDevice::EncodePosition(int address) const {
  if (format_ == TimeFormat::kMsf) return FramesToMsf(address);
  const int track = std::max(1, toc_.TrackAt(address));
  const int offset = address - toc_.tracks[static_cast<size_t>(track - 1)].start;
  return PackTmsf(track, offset / (60 * kFramesPerSecond), offset / kFramesPerSecond % 60,
                  offset % kFramesPerSecond);
}

int64_t CdAudioDevice::HeardSample() {
  const int64_t first = int64_t{range_start_} * kSamplesPerSector + range_skip_;
  const int64_t heard = first + sink_->FramesHeard();
  return std::min(heard, int64_t{written_.load()} * kSamplesPerSector);
}

int CdAudioDevice::HeardAddress() { return static_cast<int>(HeardSample() / kSamplesPerSector); }

void CdAudioDevice::ResumeWhereTheSoundStopped(Range* range, bool from_here) const {
  if (position_skip_ == 0 || position_ >= range->end) return;
  // The engine pauses by reading the position and stopping; the stop may
  // land a sector after the position it read.
  const bool read_before_stop = range->start + 1 == position_ && range->start == last_reported_;
  if (from_here || range->start == position_ || read_before_stop) {
    range->start = position_;
    range->skip = position_skip_;
  }
}

HRESULT CdAudioDevice::Play(std::optional<uint32_t> from, std::optional<uint32_t> to,
                            NoticeQueue* notify) {
  HRESULT hr = EnsureDisc();
  if (FAILED(hr)) return hr;
  Range range;
  range.start = reader_.joinable() ? HeardAddress() : position_;
  range.end = toc_.leadout;
  if (from.has_value() && FAILED(hr = DecodePosition(*from, false, &range.start))) return hr;
  if (to.has_value() && FAILED(hr = DecodePosition(*to, true, &range.end))) return hr;
  const int first = toc_.TrackAt(range.start);
  if (first == 0 || !toc_.tracks[static_cast<size_t>(first - 1)].audio) return CDAUDIO_E_NOT_AUDIO;
  for (int t = first + 1; t <= toc_.TrackCount(); ++t) {
    const TocTrack& track = toc_.tracks[static_cast<size_t>(t - 1)];
    if (!track.audio) {
      range.end = std::min(range.end, track.start);
      break;
    }
  }
  if (range.start >= range.end) return CDAUDIO_E_OUT_OF_RANGE;

  StopReading(kNoticeSuperseded);
  ResumeWhereTheSoundStopped(&range, !from.has_value());
  if (FAILED(hr = sink_->Prepare())) {
    sink_->Release();
    return hr;
  }
  std::unique_ptr<AudioReader> reader = medium_->OpenReader();
  if (reader == nullptr) {
    sink_->Release();
    return CDAUDIO_E_NOT_READY;
  }
  pacer_->Rearm();
  stopping_ = false;
  finished_ = false;
  last_reported_ = -1;
  range_start_ = range.start;
  range_skip_ = range.skip;
  written_ = range.start;
  {
    std::lock_guard lock(notify_mutex_);
    pending_notify_ = notify;
  }
  reader_ = std::thread([this, range, r = std::move(reader)]() mutable {
    ReadRange(range, std::move(r));
  });
  return S_OK;
}

HRESULT CdAudioDevice::Stop(NoticeQueue* notify) {
  StopReading(kNoticeAborted);
  PostTo(notify, kNoticeSuccessful);
  return S_OK;
}

HRESULT CdAudioDevice::OpenDoor(NoticeQueue* notify) {
  StopReading(kNoticeAborted);
  const HRESULT hr = medium_->OpenDoor();
  PostTo(notify, SUCCEEDED(hr) ? kNoticeSuccessful : kNoticeFailure);
  return hr;
}

HRESULT CdAudioDevice::CloseDoor(NoticeQueue* notify) {
  StopReading(kNoticeAborted);
  const HRESULT hr = medium_->CloseDoor();
  PostTo(notify, SUCCEEDED(hr) ? kNoticeSuccessful : kNoticeFailure);
  return hr;
}

void CdAudioDevice::StopReading(uint32_t code) {
  if (!reader_.joinable()) return;
  stopping_ = true;
  pacer_->Interrupt();
  sink_->Interrupt();
  reader_.join();
  NoticeQueue* pending = nullptr;
  {
    std::lock_guard lock(notify_mutex_);
    std::swap(pending, pending_notify_);
  }
  if (finished_) {
    // The range ended on its own before the stop took hold; it has had its
    // notice and let the stream go.
    position_ = written_;
    position_skip_ = 0;
  } else {
    const int64_t heard = HeardSample();  // before Release forgets what was unheard
    sink_->Release();
    position_ = static_cast<int>(heard / kSamplesPerSector);
    position_skip_ = static_cast<int>(heard % kSamplesPerSector);
    PostTo(pending, code);
  }
}

void CdAudioDevice::ReapFinished() {
  if (reader_.joinable() && finished_) {
    reader_.join();
    position_ = written_;
    position_skip_ = 0;
  }
}

void CdAudioDevice::ReadRange(Range range, std::unique_ptr<AudioReader> reader) {
  std::vector<uint8_t> run(static_cast<size_t>(kRunSectors) * kSectorBytes);
  bool failed[kRunSectors] = {};
  HRESULT result = reader->Seek(range.start);
  int address = range.start;
  int skip = range.skip;
  int unreadable_run = 0;
  while (result == S_OK && address < range.end) {
    const int wanted = pacer_->Admit(std::min(kRunSectors, range.end - address));
    if (wanted == 0) break;
    const int got = reader->ReadRun(run.data(), wanted, failed, stopping_);
    // The reader gave silence for what it could not read; a long run of
    // that means the disc is gone, and the sector that tells is not played.
    int sound = 0;
    for (; sound < got; ++sound) {
      if (!failed[sound]) {
        unreadable_run = 0;
      } else if (++unreadable_run >= kGiveUpSectors) {
        result = CDAUDIO_E_DEVICE_GONE;
        break;
      }
    }
    if (sound > 0) {
      const HRESULT wrote = sink_->Write(run.data() + static_cast<size_t>(skip) * 4,
                                         sound * kSamplesPerSector - skip);
      if (wrote != S_OK) {
        result = wrote;
        break;
      }
      skip = 0;
      written_ = address += sound;
    }
    if (got < wanted) break;  // stopping
  }
  if (stopping_) return;  // the stopper posts the notice and releases
  const bool played_out = SUCCEEDED(result) && address == range.end;
  // What is queued is heard out, also before a failure is told.
  if (sink_->Drain() == S_FALSE && stopping_) return;
  NoticeQueue* pending = nullptr;
  {
    std::lock_guard lock(notify_mutex_);
    if (stopping_) return;
    std::swap(pending, pending_notify_);
    finished_ = true;
  }
  sink_->Release();
  PostTo(pending, played_out ? kNoticeSuccessful : kNoticeFailure);
}

void CdAudioDevice::PostTo(NoticeQueue* queue, uint32_t code) const {
  if (queue != nullptr) queue->Post({id_, code});
}

}  // namespace vantrel::cdaudio
