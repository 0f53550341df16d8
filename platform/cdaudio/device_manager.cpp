#include "platform/cdaudio/device_manager.h"

#include <sys/stat.h>

#include <cstdlib>

#include "platform/cdaudio/cd_errors.h"

namespace vantrel::cdaudio {

OutputConfig OutputFromSpec(const std::string& spec) {
  OutputConfig output;
  output.make_sink = [spec] { return MakeSinkFromSpec(spec); };
  output.make_pacer = [] { return std::shared_ptr<Pacer>(MakeFreeRunPacer()); };
  return output;
}

OutputConfig OutputFromEnvironment() {
  const char* spec = std::getenv("VANTREL_CD_OUTPUT");
  return OutputFromSpec(spec != nullptr && *spec != '\0' ? spec : "default");
}

DeviceManager& DeviceManager::Instance() {
  static DeviceManager manager;
  return manager;
}

DeviceManager::DeviceManager() : output_(OutputFromEnvironment()) {}

DriveTable& DeviceManager::drives() {
  std::lock_guard lock(mutex_);
  if (!detected_) {
    drives_.DetectDrives();
    detected_ = true;
  }
  return drives_;
}

void DeviceManager::SetOutput(OutputConfig output) {
  std::lock_guard lock(mutex_);
  output_ = std::move(output);
}

HRESULT DeviceManager::Open(const std::string& element, uint32_t* id) {
  if (id == nullptr) return E_POINTER;
  const std::optional<DriveEntry> entry = drives().Resolve(element);
  if (!entry.has_value()) return CDAUDIO_E_NO_DRIVE;
  std::lock_guard lock(mutex_);
  MediumOptions options;
  std::unique_ptr<Medium> medium;
  if (entry->kind == DriveKind::kDrive) {
    struct stat st {};
    if (stat(entry->path.c_str(), &st) != 0) return CDAUDIO_E_NO_DRIVE;
    options.paranoia = true;
    medium = OpenDriveMedium(entry->path, options);
  } else {
    options.paranoia = output_.image_paranoia;
    medium = OpenImageMedium(entry->path, options, drives_.ImageDoor(entry->path));
  }
  std::unique_ptr<PcmSink> sink = WithStreamVolume(
      output_.make_sink ? output_.make_sink() : MakeAlsaSink("default"), volume_);
  std::shared_ptr<Pacer> pacer =
      output_.make_pacer ? output_.make_pacer() : std::shared_ptr<Pacer>(MakeFreeRunPacer());
  const uint32_t new_id = next_id_++;
  open_[new_id] =
      std::make_unique<CdAudioDevice>(new_id, std::move(medium), std::move(sink), std::move(pacer));
  *id = new_id;
  return S_OK;
}

CdAudioDevice* DeviceManager::Find(uint32_t id) {
  std::lock_guard lock(mutex_);
  const auto it = open_.find(id);
  return it == open_.end() ? nullptr : it->second.get();
}

HRESULT DeviceManager::Close(uint32_t id) {
  std::unique_ptr<CdAudioDevice> device;
  {
    std::lock_guard lock(mutex_);
    const auto it = open_.find(id);
    if (it == open_.end()) return CDAUDIO_E_INVALID_DEVICE;
    device = std::move(it->second);
    open_.erase(it);
  }
  return S_OK;  // the device stops playing as it goes
}

}  // namespace vantrel::cdaudio
