// The ALSA control devices as Mixers: device 0 is "default", then hw:N for
// every sound card; each simple element with a playback volume or switch is
// one destination line (ALSA's simple elements have no sources). Every
// operation opens the device afresh, so that a card or sound server that
// went away is simply not found.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tunebay/dialogs/volume/mixer.h"

namespace tunebay::dialogs {

class AlsaMixers : public Mixers {
 public:
  // devices: the control device names by device number; empty for
  // "default" and every card.
  explicit AlsaMixers(std::vector<std::string> devices = {});
  std::vector<MixerDevice> Devices() override;
  bool GetVolume(uint32_t code, int* left, int* right) override;
  bool SetVolume(uint32_t code, int left, int right) override;
  bool SetMute(uint32_t code, bool mute) override;

 private:
  std::vector<std::string> DeviceNames() const;
  std::vector<std::string> fixed_;
};

// The ALSA mixers with the player's stream as device kStreamDevice. The
// stream's volume is read and set through the two functions.
class PlayerMixers : public Mixers {
 public:
  struct Stream {
    std::function<void(int* left, int* right)> get;
    std::function<void(int left, int right)> set;
  };
  PlayerMixers(std::unique_ptr<Mixers> system, Stream stream);
  std::vector<MixerDevice> Devices() override;
  bool GetVolume(uint32_t code, int* left, int* right) override;
  bool SetVolume(uint32_t code, int left, int right) override;
  bool SetMute(uint32_t code, bool mute) override;

 private:
  static bool IsStream(uint32_t code);
  std::unique_ptr<Mixers> system_;
  Stream stream_;
};

}  // namespace tunebay::dialogs
