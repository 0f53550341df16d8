// Drives and disc images through libcdio.
#include <cdio/mmc.h>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/cdio_session.h"
#include "platform/cdaudio/cue_files.h"
#include "platform/cdaudio/image_files.h"
#include "platform/cdaudio/medium.h"

namespace vantrel::cdaudio {
namespace {

// A CD drive. libcdio keeps the table of contents it read inside its handle,
// so a changed disc gets a fresh handle.
class DriveMedium : public Medium {
 public:
  DriveMedium(std::string device, MediumOptions options)
      : device_(std::move(device)), options_(options) {}

  std::string Path() const override { return device_; }
  HRESULT LastError() const override { return error_; }
  const DiscToc& Toc() const override { return toc_; }

  MediumState Probe() override {
    if (cdio_ == nullptr) {
      cdio_ = OpenCdioDrive(device_);
      have_toc_ = false;
      if (cdio_ == nullptr) return NotReady(CDAUDIO_E_DEVICE_GONE);
    }
    if (mmc_get_tray_status(cdio_.get()) == 1) {
      have_toc_ = false;
      error_ = CDAUDIO_E_DOOR_OPEN;
      return MediumState::kDoorOpen;
    }
    if (cdio_get_media_changed(cdio_.get()) == 1 && have_toc_) {
      cdio_ = OpenCdioDrive(device_);
      have_toc_ = false;
      if (cdio_ == nullptr) return NotReady(CDAUDIO_E_DEVICE_GONE);
    }
    if (!have_toc_) {
      const HRESULT hr = ReadCdioToc(cdio_.get(), &toc_);
      if (FAILED(hr)) {
        // The handle may predate the disc; start afresh at the next look.
        cdio_.reset();
        return NotReady(hr);
      }
      have_toc_ = true;
    }
    error_ = S_OK;
    return MediumState::kReady;
  }

  std::unique_ptr<AudioReader> OpenReader() override {
    if (!have_toc_) return nullptr;
    // Drives always read through paranoia: scratches and jitter are real.
    return MakeCdioReader(OpenCdioDrive(device_), true);
  }

  HRESULT OpenDoor() override {
    have_toc_ = false;
    cdio_.reset();
    const driver_return_code_t rc = cdio_eject_media_drive(device_.c_str());
    if (rc == DRIVER_OP_UNSUPPORTED) return CDAUDIO_E_UNSUPPORTED;
    return rc == DRIVER_OP_SUCCESS ? S_OK : CDAUDIO_E_DEVICE_GONE;
  }

  HRESULT CloseDoor() override {
    have_toc_ = false;
    cdio_.reset();
    driver_id_t driver = DRIVER_DEVICE;
    const driver_return_code_t rc = cdio_close_tray(device_.c_str(), &driver);
    if (rc == DRIVER_OP_UNSUPPORTED) return CDAUDIO_E_UNSUPPORTED;
    return rc == DRIVER_OP_SUCCESS ? S_OK : CDAUDIO_E_DEVICE_GONE;
  }

 private:
  MediumState NotReady(HRESULT why) {
    error_ = why;
    return MediumState::kNoDisc;
  }

  std::string device_;
  MediumOptions options_;
  CdioHandle cdio_;
  DiscToc toc_;
  bool have_toc_ = false;
  HRESULT error_ = S_OK;
};

// A disc image in a virtual drive. The image is read when the door closes
// (and at first look); while the door is open there is no disc.
class ImageMedium : public Medium {
 public:
  ImageMedium(std::string image, MediumOptions options, std::shared_ptr<std::atomic<bool>> door_open)
      : image_(std::move(image)),
        options_(options),
        door_open_(door_open ? std::move(door_open) : std::make_shared<std::atomic<bool>>(false)) {}

  std::string Path() const override { return image_; }
  HRESULT LastError() const override { return error_; }
  const DiscToc& Toc() const override { return toc_; }

  MediumState Probe() override {
    if (*door_open_) {
      error_ = CDAUDIO_E_DOOR_OPEN;
      return MediumState::kDoorOpen;
    }
    if (!loaded_) Load();
    return SUCCEEDED(error_) ? MediumState::kReady : MediumState::kNoDisc;
  }

  std::unique_ptr<AudioReader> OpenReader() override {
    if (*door_open_ || !loaded_ || FAILED(error_)) return nullptr;
    return MakeCdioReader(OpenCdioImage(image_), options_.paranoia);
  }

  HRESULT OpenDoor() override {
    *door_open_ = true;
    loaded_ = false;
    return S_OK;
  }

  HRESULT CloseDoor() override {
    *door_open_ = false;
    loaded_ = false;
    return S_OK;
  }

 private:
  void Load() {
    loaded_ = true;
    const HRESULT files = CheckImageFiles(image_);
    if (FAILED(files)) {
      error_ = files;
      return;
    }
    CdioHandle cdio = OpenCdioImage(image_);
    if (cdio == nullptr) {
      error_ = CueNamesMissingFile(image_) ? CDAUDIO_E_IMAGE_MISSING : CDAUDIO_E_BAD_IMAGE;
      return;
    }
    const HRESULT hr = ReadCdioToc(cdio.get(), &toc_);
    error_ = hr == CDAUDIO_E_NOT_READY ? CDAUDIO_E_BAD_IMAGE : hr;
  }

  std::string image_;
  MediumOptions options_;
  DiscToc toc_;
  std::shared_ptr<std::atomic<bool>> door_open_;  // the drive's, outlives this medium
  bool loaded_ = false;
  HRESULT error_ = S_OK;
};

}  // namespace

std::unique_ptr<Medium> OpenDriveMedium(const std::string& device, MediumOptions options) {
  return std::make_unique<DriveMedium>(device, options);
}

std::unique_ptr<Medium> OpenImageMedium(const std::string& image, MediumOptions options,
                                        std::shared_ptr<std::atomic<bool>> door_open) {
  return std::make_unique<ImageMedium>(image, options, std::move(door_open));
}

}  // namespace vantrel::cdaudio
