/*
 * Turns line codes into calls on ALSA's simple mixer elements. A code's device number is a
 * position in DeviceNames() and its destination a position in OpenMixer::Lines(), so Devices() and
 * the volume and mute calls must count both in the same way. Each call holds a local OpenMixer,
 * whose destructor closes the handle on every return path. PlayerMixers wraps another Mixers: it
 * answers for the stream's code itself and passes other codes on.
 */
#include "tunebay/dialogs/volume/alsa_mixers.h"

#include <alsa/asoundlib.h>

#include <algorithm>

namespace tunebay::dialogs {

namespace {

// One open control device with its simple elements loaded.
class OpenMixer {
 public:
  // Ends either with an attached, registered and loaded mixer or with a null handle_, which is
  // what ok() tests. The steps must run in this order, since the elements exist only after the
  // load.
  explicit OpenMixer(const std::string& device) {
    if (snd_mixer_open(&handle_, 0) < 0) {
      handle_ = nullptr;
      return;
    }
    if (snd_mixer_attach(handle_, device.c_str()) < 0 || snd_mixer_selem_register(handle_, nullptr, nullptr) < 0 ||
        snd_mixer_load(handle_) < 0) {
      // The open succeeded, so the handle has to be closed here; nulling it afterwards keeps the
      // destructor from closing it twice.
      snd_mixer_close(handle_);
      handle_ = nullptr;
    }
  }
  ~OpenMixer() {
    if (handle_) snd_mixer_close(handle_);
  }
  // The destructor closes handle_, so a copy would close the same handle a second time.
  OpenMixer(const OpenMixer&) = delete;
  OpenMixer& operator=(const OpenMixer&) = delete;

  bool ok() const { return handle_ != nullptr; }
  // The playback elements, in the device's order.
  std::vector<snd_mixer_elem_t*> Lines() const {
    // The element pointers belong to handle_ and are valid only while this OpenMixer lives.
    std::vector<snd_mixer_elem_t*> lines;
    if (!handle_) return lines;
    for (snd_mixer_elem_t* e = snd_mixer_first_elem(handle_); e; e = snd_mixer_elem_next(e)) {
      // Skipped elements take no index, so this filter decides the destination numbers. Changing
      // it would make stored codes name other lines.
      if (snd_mixer_selem_is_active(e) &&
          (snd_mixer_selem_has_playback_volume(e) || snd_mixer_selem_has_playback_switch(e))) {
        lines.push_back(e);
      }
    }
    return lines;
  }
  snd_mixer_elem_t* Line(int index) const {
    const std::vector<snd_mixer_elem_t*> lines = Lines();
    return index >= 0 && index < static_cast<int>(lines.size()) ? lines[index] : nullptr;
  }

 private:
  snd_mixer_t* handle_ = nullptr;
};

// Maps 0..65535 onto min..max, rounding to nearest by adding half the divisor. With a range of
// 0..87, 32768 gives (2850816 + 32767) / 65535 = 44. The product is taken in long long because
// long may have only 32 bits.
long ToDevice(int value, long min, long max) {
  value = std::clamp(value, 0, kMixerScale);
  return min + (static_cast<long long>(value) * (max - min) + kMixerScale / 2) / kMixerScale;
}

// The inverse of ToDevice, also rounded: 44 in 0..87 gives (2883540 + 43) / 87 = 33144. An empty
// range returns 0 instead of dividing by zero.
int FromDevice(long value, long min, long max) {
  if (max <= min) return 0;
  return static_cast<int>((static_cast<long long>(value - min) * kMixerScale + (max - min) / 2) / (max - min));
}

// ALSA allocates the name and the caller frees it, so it is copied into text first. When the
// lookup fails the text stays "Card N".
std::string CardName(int card) {
  char* name = nullptr;
  std::string text = "Card " + std::to_string(card);
  if (snd_card_get_name(card, &name) == 0 && name) {
    text = name;
    free(name);
  }
  return text;
}

}  // namespace

namespace {
// ALSA tells stderr about every device it cannot open; a missing mixer is
// an ordinary answer here.
void QuietErrors(const char*, int, const char*, int, const char*, ...) {}
}  // namespace

// The handler is set for ALSA as a whole, not for this object, so it also quiets ALSA's messages
// from other users of the library in the process.
AlsaMixers::AlsaMixers(std::vector<std::string> devices) : fixed_(std::move(devices)) {
  snd_lib_error_set_handler(QuietErrors);
}

std::vector<std::string> AlsaMixers::DeviceNames() const {
  if (!fixed_.empty()) return fixed_;
  // The position in this list is the device number, not the card number: with cards 0 and 2 the
  // names are "default", "hw:0", "hw:2", and card 2 is device 2 only because "default" takes
  // position 0.
  std::vector<std::string> names{"default"};
  // snd_card_next() starts from -1 and sets card back to -1 after the last one, which ends the
  // loop.
  for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) names.push_back("hw:" + std::to_string(card));
  return names;
}

std::vector<MixerDevice> AlsaMixers::Devices() {
  std::vector<MixerDevice> devices;
  const std::vector<std::string> names = DeviceNames();
  // The device field of a code has 8 bits and its top value, 255, belongs to the player's stream,
  // so the listing stops before it.
  for (size_t n = 0; n < names.size() && n < kStreamDevice; ++n) {
    OpenMixer mixer(names[n]);
    // A device that does not open is left out but keeps its number, so the numbers in the result
    // may have gaps and differ from the positions in it.
    if (!mixer.ok()) continue;
    MixerDevice device;
    device.number = static_cast<int>(n);
    device.name = names[n] == "default"   ? "Default (the desktop's sound)"
                  : names[n].rfind("hw:", 0) == 0 ? CardName(std::atoi(names[n].c_str() + 3))
                                                  : names[n];
    // Destinations are added in the order of Lines(), the same order Line() indexes when a code
    // comes back.
    for (snd_mixer_elem_t* e : mixer.Lines()) {
      MixerLine line;
      line.name = snd_mixer_selem_get_name(e);
      line.kind = KindOfName(line.name);
      device.destinations.push_back(line);
    }
    devices.push_back(device);
  }
  return devices;
}

bool AlsaMixers::GetVolume(uint32_t code, int* left, int* right) {
  const std::vector<std::string> names = DeviceNames();
  // Only destination codes are accepted, and the device number must lie inside the present name
  // list. Code 0x01000200 passes as level 1 and means the third line of names[0].
  if (CodeLevel(code) != 1 || CodeDevice(code) >= static_cast<int>(names.size())) return false;
  OpenMixer mixer(names[CodeDevice(code)]);
  snd_mixer_elem_t* e = mixer.Line(CodeDestination(code));
  // A line may be listed for its switch alone; it then has no volume to read, and left and right
  // are not written.
  if (!e || !snd_mixer_selem_has_playback_volume(e)) return false;
  long min = 0, max = 0, l = 0, r = 0;
  snd_mixer_selem_get_playback_volume_range(e, &min, &max);
  if (snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, &l) < 0) return false;
  // A mono element, or one whose right channel cannot be read, reports its left level on both
  // sides.
  if (snd_mixer_selem_is_playback_mono(e) ||
      snd_mixer_selem_get_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, &r) < 0) {
    r = l;
  }
  *left = FromDevice(l, min, max);
  *right = FromDevice(r, min, max);
  return true;
}

bool AlsaMixers::SetVolume(uint32_t code, int left, int right) {
  const std::vector<std::string> names = DeviceNames();
  if (CodeLevel(code) != 1 || CodeDevice(code) >= static_cast<int>(names.size())) return false;
  OpenMixer mixer(names[CodeDevice(code)]);
  snd_mixer_elem_t* e = mixer.Line(CodeDestination(code));
  if (!e || !snd_mixer_selem_has_playback_volume(e)) return false;
  long min = 0, max = 0;
  snd_mixer_selem_get_playback_volume_range(e, &min, &max);
  // A mono element has one level, so left sets it and right is ignored.
  if (snd_mixer_selem_is_playback_mono(e)) {
    return snd_mixer_selem_set_playback_volume_all(e, ToDevice(left, min, max)) >= 0;
  }
  // The right channel is written only when the left one succeeded; false can therefore also mean
  // that just one side changed.
  return snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_LEFT, ToDevice(left, min, max)) >= 0 &&
         snd_mixer_selem_set_playback_volume(e, SND_MIXER_SCHN_FRONT_RIGHT, ToDevice(right, min, max)) >= 0;
}

bool AlsaMixers::SetMute(uint32_t code, bool mute) {
  const std::vector<std::string> names = DeviceNames();
  if (CodeLevel(code) != 1 || CodeDevice(code) >= static_cast<int>(names.size())) return false;
  OpenMixer mixer(names[CodeDevice(code)]);
  snd_mixer_elem_t* e = mixer.Line(CodeDestination(code));
  if (!e || !snd_mixer_selem_has_playback_switch(e)) return false;
  // ALSA's playback switch is 1 when sound passes, so muting writes 0.
  return snd_mixer_selem_set_playback_switch_all(e, mute ? 0 : 1) >= 0;
}

// ---- the player's stream beside them ----

PlayerMixers::PlayerMixers(std::unique_ptr<Mixers> system, Stream stream)
    : system_(std::move(system)), stream_(std::move(stream)) {}

// Matches destination codes on device 255, such as 0x01FF0000. Source and device codes with that
// number go to system_ instead.
bool PlayerMixers::IsStream(uint32_t code) { return CodeDevice(code) == kStreamDevice && CodeLevel(code) == 1; }

std::vector<MixerDevice> PlayerMixers::Devices() {
  // system_ may be null; the stream is then the only device.
  std::vector<MixerDevice> devices = system_ ? system_->Devices() : std::vector<MixerDevice>{};
  MixerDevice stream;
  stream.number = kStreamDevice;
  stream.name = "Tunebay";
  // The kind kSpeakers is what brings the stream into the volume page's short list.
  stream.destinations.push_back({"Tunebay stream", LineKind::kSpeakers, {}});
  devices.push_back(stream);
  return devices;
}

bool PlayerMixers::GetVolume(uint32_t code, int* left, int* right) {
  if (!IsStream(code)) return system_ && system_->GetVolume(code, left, right);
  // The stream has the single destination 0, and an unset function counts as a missing control.
  if (CodeDestination(code) != 0 || !stream_.get) return false;
  stream_.get(left, right);
  return true;
}

bool PlayerMixers::SetVolume(uint32_t code, int left, int right) {
  if (!IsStream(code)) return system_ && system_->SetVolume(code, left, right);
  if (CodeDestination(code) != 0 || !stream_.set) return false;
  // Clamped here, so the stream's function gets values from 0 to 65535 whatever the caller passed.
  stream_.set(std::clamp(left, 0, kMixerScale), std::clamp(right, 0, kMixerScale));
  return true;
}

bool PlayerMixers::SetMute(uint32_t code, bool mute) {
  // The stream has no switch of its own: it is muted by level.
  if (IsStream(code)) return false;
  return system_ && system_->SetMute(code, mute);
}

}  // namespace tunebay::dialogs
