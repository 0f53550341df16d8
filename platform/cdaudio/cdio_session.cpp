#include "platform/cdaudio/cdio_session.h"

#include <cdio/logging.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/image_files.h"
#include "platform/cdaudio/nrg_check.h"
#include "platform/cdaudio/position.h"

namespace vantrel::cdaudio {
namespace {

void DebugLog(cdio_log_level_t level, const char* message) {
  const char* debug = std::getenv("REKKA_DEBUG");
  if (debug != nullptr && std::strcmp(debug, "1") == 0) {
    std::fprintf(stderr, "cdaudio: libcdio(%d): %s\n", static_cast<int>(level), message);
  }
}

bool EndsWith(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    const char c = text[text.size() - n + i];
    if (std::tolower(static_cast<unsigned char>(c)) != suffix[i]) return false;
  }
  return true;
}

// Direct reads, a whole run per call where the run reads cleanly, else one
// sector at a time so that each unreadable sector is known. libcdio's image
// drivers report a read that ends early (a truncated .bin) as a success and
// leave the rest of the buffer as it was, so the buffer is cleared first:
// what was not read plays as silence, never as left-over sound.
class DirectReader : public AudioReader {
 public:
  explicit DirectReader(CdioHandle cdio) : cdio_(std::move(cdio)) {}

  HRESULT Seek(int address) override {
    next_ = address;
    return S_OK;
  }

  HRESULT Next(uint8_t* sector) override {
    const int address = next_++;
    std::memset(sector, 0, kSectorBytes);
    if (address >= kLeadInFrames &&
        cdio_read_audio_sectors(cdio_.get(), sector, address - kLeadInFrames, 1) ==
            DRIVER_OP_SUCCESS) {
      return S_OK;
    }
    std::memset(sector, 0, kSectorBytes);
    return CDAUDIO_E_READ;
  }

  int ReadRun(uint8_t* sectors, int count, bool* failed, const std::atomic<bool>& cancel) override {
    const size_t bytes = static_cast<size_t>(count) * kSectorBytes;
    std::memset(sectors, 0, bytes);
    if (count > 1 && next_ >= kLeadInFrames &&
        cdio_read_audio_sectors(cdio_.get(), sectors, next_ - kLeadInFrames,
                                static_cast<unsigned>(count)) == DRIVER_OP_SUCCESS &&
        !EndsUnread(sectors, count)) {
      next_ += count;
      std::fill(failed, failed + count, false);
      return count;
    }
    return AudioReader::ReadRun(sectors, count, failed, cancel);
  }

 private:
  // A run read that ran into the end of a truncated image still succeeds,
  // with silence where the file ended: a silent last sector that cannot be
  // read alone tells, and the run is then read sector by sector.
  bool EndsUnread(const uint8_t* sectors, int count) {
    const uint8_t* last = sectors + static_cast<size_t>(count - 1) * kSectorBytes;
    if (std::any_of(last, last + kSectorBytes, [](uint8_t b) { return b != 0; })) return false;
    std::array<uint8_t, kSectorBytes> probe{};
    return cdio_read_audio_sectors(cdio_.get(), probe.data(), next_ + count - 1 - kLeadInFrames, 1) !=
           DRIVER_OP_SUCCESS;
  }

  CdioHandle cdio_;
  int next_ = kLeadInFrames;
};

// Paranoia reports its trouble through a callback without a context
// argument; each reading thread counts its own.
thread_local int t_unrecovered = 0;

void CountTrouble(long /*offset*/, paranoia_cb_mode_t mode) {
  if (mode == PARANOIA_CB_READERR || mode == PARANOIA_CB_SKIP) ++t_unrecovered;
}

class ParanoiaReader : public AudioReader {
 public:
  ParanoiaReader(CdioHandle cdio, cdrom_drive_t* drive, cdrom_paranoia_t* paranoia)
      : cdio_(std::move(cdio)), drive_(drive), paranoia_(paranoia) {}
  ~ParanoiaReader() override {
    cdio_paranoia_free(paranoia_);
    cdio_cddap_close_no_free_cdio(drive_);
  }

  HRESULT Seek(int address) override {
    next_ = address;
    cdio_paranoia_seek(paranoia_, address - kLeadInFrames, SEEK_SET);
    return S_OK;
  }

  HRESULT Next(uint8_t* sector) override {
    t_unrecovered = 0;
    const int16_t* samples = cdio_paranoia_read_limited(paranoia_, CountTrouble, kRetries);
    const int address = next_;
    if (samples == nullptr) {
      // Paranoia gave up on its whole read-ahead; try this one sector alone
      // and stand paranoia on the sector after it.
      Seek(address + 1);
      std::memset(sector, 0, kSectorBytes);
      if (cdio_read_audio_sectors(cdio_.get(), sector, address - kLeadInFrames, 1) ==
          DRIVER_OP_SUCCESS) {
        return S_OK;
      }
      std::memset(sector, 0, kSectorBytes);
      return CDAUDIO_E_READ;
    }
    ++next_;
    if (t_unrecovered > 0) {
      // Unverified data may be noise; silence is the safe substitute.
      std::memset(sector, 0, kSectorBytes);
      return CDAUDIO_E_READ;
    }
    std::memcpy(sector, samples, kSectorBytes);
    return S_OK;
  }

 private:
  static constexpr int kRetries = 20;
  CdioHandle cdio_;
  cdrom_drive_t* drive_;
  cdrom_paranoia_t* paranoia_;
  int next_ = kLeadInFrames;
};

}  // namespace

void QuietCdioLog() {
  static std::once_flag once;
  std::call_once(once, [] { cdio_log_set_handler(DebugLog); });
}

CdioHandle OpenCdioDrive(const std::string& device) {
  QuietCdioLog();
  return CdioHandle(cdio_open(device.c_str(), DRIVER_DEVICE));
}

CdioHandle OpenCdioImage(const std::string& image) {
  QuietCdioLog();
  // libcdio would wait on a FIFO the image names, or read a device.
  if (FAILED(CheckImageFiles(image))) return nullptr;
  driver_id_t driver = DRIVER_UNKNOWN;
  if (EndsWith(image, ".cue") || EndsWith(image, ".bin")) {
    driver = DRIVER_BINCUE;
  } else if (EndsWith(image, ".toc")) {
    driver = DRIVER_CDRDAO;
  } else if (EndsWith(image, ".nrg")) {
    // libcdio's reader trusts the chunk list: a damaged one must not reach it.
    if (FAILED(CheckNrgFile(image))) return nullptr;
    driver = DRIVER_NRG;
  } else {
    return nullptr;
  }
  return CdioHandle(cdio_open(image.c_str(), driver));
}

namespace {

std::string CdTextField(cdtext_t* cdtext, cdtext_field_t field, track_t track) {
  const char* value = cdtext_get_const(cdtext, field, track);
  return value != nullptr ? CleanDiscText(value) : std::string();
}

// The disc's CD-Text in its first language; libcdio reads it from drives and
// from the TITLE and PERFORMER lines of .cue and .toc images.
DiscText ReadCdioText(CdIo_t* cdio, track_t first, track_t count) {
  DiscText text;
  cdtext_t* cdtext = cdio_get_cdtext(cdio);
  if (cdtext == nullptr) return text;
  text.artist = CdTextField(cdtext, CDTEXT_FIELD_PERFORMER, 0);
  text.title = CdTextField(cdtext, CDTEXT_FIELD_TITLE, 0);
  for (int i = 0; i < count; ++i) {
    text.track_titles.push_back(CdTextField(cdtext, CDTEXT_FIELD_TITLE, static_cast<track_t>(first + i)));
  }
  if (!text.present()) return {};
  return text;
}

}  // namespace

HRESULT ReadCdioToc(CdIo_t* cdio, DiscToc* toc) {
  const track_t first = cdio_get_first_track_num(cdio);
  const track_t count = cdio_get_num_tracks(cdio);
  if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
    return CDAUDIO_E_NOT_READY;
  }
  if (count > kMaxTracks || first + count - 1 > kMaxTracks) return CDAUDIO_E_BAD_TOC;
  DiscToc read;
  for (int i = 0; i < count; ++i) {
    const auto track = static_cast<track_t>(first + i);
    const lba_t start = cdio_get_track_lba(cdio, track);
    if (start == CDIO_INVALID_LBA) return CDAUDIO_E_BAD_TOC;
    read.tracks.push_back({static_cast<int>(start),
                           cdio_get_track_format(cdio, track) == TRACK_FORMAT_AUDIO});
  }
  const lba_t leadout = cdio_get_track_lba(cdio, CDIO_CDROM_LEADOUT_TRACK);
  if (leadout == CDIO_INVALID_LBA) return CDAUDIO_E_BAD_TOC;
  read.leadout = static_cast<int>(leadout);
  read.text = ReadCdioText(cdio, first, count);
  const HRESULT hr = ValidateToc(read);
  if (FAILED(hr)) return hr;
  *toc = std::move(read);
  return S_OK;
}

std::unique_ptr<AudioReader> MakeCdioReader(CdioHandle cdio, bool paranoia) {
  if (cdio == nullptr) return nullptr;
  if (paranoia) {
    char* messages = nullptr;
    cdrom_drive_t* drive = cdio_cddap_identify_cdio(cdio.get(), CDDA_MESSAGE_FORGETIT, &messages);
    if (messages != nullptr) cdio_cddap_free_messages(messages);
    if (drive != nullptr) {
      cdio_cddap_verbose_set(drive, CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
      if (cdio_cddap_open(drive) == 0) {
        cdrom_paranoia_t* p = cdio_paranoia_init(drive);
        if (p != nullptr) {
          cdio_paranoia_modeset(p, PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
          return std::make_unique<ParanoiaReader>(std::move(cdio), drive, p);
        }
      }
      cdio_cddap_close_no_free_cdio(drive);
    }
    // A drive paranoia cannot drive is still read directly.
  }
  return std::make_unique<DirectReader>(std::move(cdio));
}

}  // namespace vantrel::cdaudio
