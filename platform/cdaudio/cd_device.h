// One open CD audio device: a medium (drive or image), a PCM output and the
// clock that paces it. It answers status questions and plays ranges of the
// disc by digital extraction: a reading thread reads sectors from the medium
// and writes them to the output, and when the range has been played (or was
// stopped, replaced, or failed) a notice goes to the queue named in the
// command. All methods are for the owner thread; none throws.
//
// Positions are exchanged in the device's time format (TMSF or MSF, see
// position.h). Lengths are always MSF. A TMSF position (t, m, s, f) is the
// start of track t plus m:s:f; the TMSF position "track t with its length"
// is the end of track t. Sectors that cannot be read are played as silence;
// after three seconds of nothing but unreadable sectors the drive counts as
// gone and the range ends with a failure notice.
//
// The sound stream is open only while a range plays: a range played to its
// end is drained (its last samples heard) and the stream released before the
// notice; a stop, a door or another range throws the queue away at once.
// Where a stop lands inside a sector, a play from that sector (or from the
// position read just before the stop) goes on at the very sample where the
// sound stopped, so pause and resume lose and repeat nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "platform/cdaudio/medium.h"
#include "platform/cdaudio/notice_queue.h"
#include "platform/cdaudio/pacer.h"
#include "platform/cdaudio/pcm_sink.h"
#include "platform/cdaudio/position.h"

namespace vantrel::cdaudio {

class CdAudioDevice {
 public:
  CdAudioDevice(uint32_t id, std::unique_ptr<Medium> medium, std::unique_ptr<PcmSink> sink,
                std::shared_ptr<Pacer> pacer);
  // Stops playing (an aborted notice for a pending range).
  ~CdAudioDevice();
  CdAudioDevice(const CdAudioDevice&) = delete;
  CdAudioDevice& operator=(const CdAudioDevice&) = delete;

  uint32_t id() const { return id_; }
  const Medium& medium() const { return *medium_; }

  HRESULT SetTimeFormat(TimeFormat format);
  TimeFormat time_format() const { return format_; }

  // kModeNotReady, kModeDoorOpen, kModeStopped or kModePlaying.
  HRESULT GetMode(uint32_t* mode);
  // The rest fail with CDAUDIO_E_NOT_READY or CDAUDIO_E_DOOR_OPEN (or the
  // image's error) when there is no readable disc.
  HRESULT GetPosition(uint32_t* position);
  HRESULT GetLength(uint32_t* msf);  // from the start of track 1 to the lead-out
  // Mode, position and length from one look at the drive (what a poll asks
  // every second); position and length are set only when there is a disc.
  HRESULT GetStatus(uint32_t* mode, uint32_t* position, uint32_t* msf);
  HRESULT GetTrackCount(int* count);
  HRESULT GetTrackPosition(int track, uint32_t* position);
  HRESULT GetTrackLength(int track, uint32_t* msf);
  HRESULT GetTrackType(int track, uint32_t* type);
  HRESULT GetIdentity(std::string* identity);  // see MediaIdentity in disc_toc.h
  // The table of contents of the disc, for tools.
  HRESULT GetToc(DiscToc* toc);

  // Plays from `from` (default: where the device stands) to `to` (default:
  // the end of the disc). A range running into a data track ends where the
  // data track begins; a range starting in one is refused (CDAUDIO_E_NOT_AUDIO).
  // A range still pending gets a superseded notice. CDAUDIO_E_OUTPUT when
  // the sound output cannot be opened.
  HRESULT Play(std::optional<uint32_t> from, std::optional<uint32_t> to, NoticeQueue* notify);
  HRESULT Stop(NoticeQueue* notify);
  HRESULT OpenDoor(NoticeQueue* notify);
  HRESULT CloseDoor(NoticeQueue* notify);

 private:
  struct Range {
    int start = 0;
    int end = 0;
    int skip = 0;  // sample frames of the first sector heard before
  };

  HRESULT EnsureDisc();
  // The mode after a look at the drive that answered `disc`.
  uint32_t ModeAfter(HRESULT disc) const;
  // After a successful look: where the device stands or what is heard.
  uint32_t CurrentPosition();
  uint32_t DiscLength() const;
  HRESULT DecodePosition(uint32_t position, bool is_end, int* address) const;
  uint32_t EncodePosition(int address) const;
  int64_t HeardSample();
  int HeardAddress();
  // from_here: the play names no start (it goes on from where the device stands).
  void ResumeWhereTheSoundStopped(Range* range, bool from_here) const;
  void StartReading(Range range, NoticeQueue* notify);
  // Ends the reading thread; a pending range gets `code`.
  void StopReading(uint32_t code);
  void ReapFinished();
  void ReadRange(Range range, std::unique_ptr<AudioReader> reader);
  void PostTo(NoticeQueue* queue, uint32_t code) const;

  const uint32_t id_;
  std::unique_ptr<Medium> medium_;
  std::unique_ptr<PcmSink> sink_;
  std::shared_ptr<Pacer> pacer_;
  TimeFormat format_ = TimeFormat::kTmsf;

  DiscToc toc_;            // of the disc last seen ready
  int position_ = 0;       // where the device stands while not playing
  int position_skip_ = 0;  // sample frames of that sector heard before a stop
  int last_reported_ = -1;  // address of the last position read while playing

  std::thread reader_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> finished_{false};
  std::atomic<int> written_{0};  // address after the last sector handed to the output
  int range_start_ = 0;
  int range_skip_ = 0;
  std::mutex notify_mutex_;
  NoticeQueue* pending_notify_ = nullptr;  // guarded by notify_mutex_
};

}  // namespace vantrel::cdaudio
