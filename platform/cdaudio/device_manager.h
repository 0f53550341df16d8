// The process's CD audio devices: the drive table, the output new devices
// play to, and the open devices by id (ids count from 1; 0 is no device).
// Used from the thread that owns the devices; the tables are locked anyway.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/cdaudio/cd_device.h"
#include "platform/cdaudio/drive_table.h"
#include "platform/cdaudio/stream_volume.h"

namespace vantrel::cdaudio {

struct OutputConfig {
  std::function<std::unique_ptr<PcmSink>()> make_sink;
  std::function<std::shared_ptr<Pacer>()> make_pacer;
  bool image_paranoia = false;  // read images through paranoia as drives are
};

// The output named by VANTREL_CD_OUTPUT ("default", "null", "alsa:NAME",
// "wav:PATH"; unset means ALSA's default device), without pacing of its own
// beyond the output's.
OutputConfig OutputFromEnvironment();
OutputConfig OutputFromSpec(const std::string& spec);

class DeviceManager {
 public:
  static DeviceManager& Instance();

  // Detected on first use.
  DriveTable& drives();
  // For devices opened from now on.
  void SetOutput(OutputConfig output);
  // The player's own stream volume, applied by every device, open or opened
  // later, whatever the output.
  StreamVolume& volume() { return *volume_; }

  // Opens the drive named by `element` ("D:"), as DriveTable::Resolve reads
  // it. CDAUDIO_E_NO_DRIVE when the table has no such drive or its device
  // node is gone. An empty drive or a bad image still opens (not ready).
  HRESULT Open(const std::string& element, uint32_t* id);
  // nullptr when id names no open device.
  CdAudioDevice* Find(uint32_t id);
  HRESULT Close(uint32_t id);

 private:
  DeviceManager();

  std::mutex mutex_;
  bool detected_ = false;
  DriveTable drives_;
  OutputConfig output_;
  std::shared_ptr<StreamVolume> volume_ = std::make_shared<StreamVolume>();
  uint32_t next_id_ = 1;
  std::map<uint32_t, std::unique_ptr<CdAudioDevice>> open_;
};

}  // namespace vantrel::cdaudio
