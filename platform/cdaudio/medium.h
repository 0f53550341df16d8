// What the device reads a disc through: a CD drive or a disc image. The
// device owns its medium and calls it from the owner thread, except for the
// AudioReader, which the reading thread owns while a range plays.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/position.h"
#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

enum class MediumState { kReady, kNoDisc, kDoorOpen };

// Sequential reader of CD-DA sectors. After a failed Next the reader stands
// on the sector after the failed one, so reading simply goes on.
class AudioReader {
 public:
  virtual ~AudioReader() = default;
  // Next reads from this absolute frame address.
  virtual HRESULT Seek(int address) = 0;
  // Reads one sector of 2352 bytes of little-endian stereo samples.
  virtual HRESULT Next(uint8_t* sector) = 0;
  // Reads up to `count` sectors in a row into `sectors` (count * 2352 bytes)
  // and sets failed[i] for each one that could not be read (it is silence).
  // Stops early once `cancel` is set; returns the sectors read. Readers that
  // can fetch a run in one request override it.
  virtual int ReadRun(uint8_t* sectors, int count, bool* failed, const std::atomic<bool>& cancel) {
    int done = 0;
    for (; done < count && !cancel.load(std::memory_order_relaxed); ++done) {
      failed[done] = FAILED(Next(sectors + static_cast<size_t>(done) * kSectorBytes));
    }
    return done;
  }
};

class Medium {
 public:
  virtual ~Medium() = default;

  // Device path or image file, as shown beside the drive letter.
  virtual std::string Path() const = 0;
  // Looks at the drive now: tray, disc, table of contents. Cheap when nothing
  // changed. When the state is not ready, LastError tells why.
  virtual MediumState Probe() = 0;
  virtual HRESULT LastError() const = 0;
  // Table of contents of the disc found by the last Probe (valid when ready).
  virtual const DiscToc& Toc() const = 0;
  // A reader for the disc of the last Probe; nullptr when not ready.
  virtual std::unique_ptr<AudioReader> OpenReader() = 0;
  // Door (tray). On a disc image these remove and insert the disc.
  virtual HRESULT OpenDoor() = 0;
  virtual HRESULT CloseDoor() = 0;
};

struct MediumOptions {
  // Read audio through cdparanoia's error correction. Always on for drives;
  // for images it is off by default (an image has no jitter to correct).
  bool paranoia = false;
};

// A CD drive by device path (/dev/sr0).
std::unique_ptr<Medium> OpenDriveMedium(const std::string& device, MediumOptions options);
// A disc image (.cue with its .bin, .toc, .nrg); door open and close remove
// and re-insert it, reading the file again. door_open is the drive's door
// (see DriveTable::ImageDoor); without one the medium has a door of its own,
// closed at first.
std::unique_ptr<Medium> OpenImageMedium(const std::string& image, MediumOptions options,
                                        std::shared_ptr<std::atomic<bool>> door_open = nullptr);

}  // namespace vantrel::cdaudio
