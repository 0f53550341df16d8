#include "tunelib/mcilib/mcilib.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/device_manager.h"

namespace cd = vantrel::cdaudio;

namespace {

// Module state: the open device and whether it is open.
uint32_t g_device_id = 0;
bool g_open = false;

void StderrAssert(const char* message) { std::fprintf(stderr, "%s\n", message); }
CdAssertHook g_assert_hook = StderrAssert;

void CheckOpen(bool want_open, int check) {
  if (g_open == want_open) return;
  char message[64];
  std::snprintf(message, sizeof message, "ASSERT: %s (%d)", "MCILIB", check);
  g_assert_hook(message);
}

cd::CdAudioDevice* Device() { return cd::DeviceManager::Instance().Find(g_device_id); }

}  // namespace

CdAssertHook SetCdAssertHook(CdAssertHook hook) {
  CdAssertHook previous = g_assert_hook;
  g_assert_hook = hook != nullptr ? hook : StderrAssert;
  return previous;
}

uint32_t CdAddMsf(uint32_t start, uint32_t length) {
  int frames = cd::MsfFrames(start) + cd::MsfFrames(length);
  int carry = frames / cd::kFramesPerSecond;
  frames %= cd::kFramesPerSecond;
  int seconds = cd::MsfSeconds(start) + cd::MsfSeconds(length) + carry;
  carry = seconds / 60;
  seconds %= 60;
  const int minutes = (cd::MsfMinutes(start) + cd::MsfMinutes(length) + carry) & 0xFF;
  return cd::PackMsf(minutes, seconds, frames);
}

HRESULT CdOpen(int drive) {
  CheckOpen(false, 17);
  if (drive < 0 || drive >= cd::kMaxDrives) return cd::CDAUDIO_E_NO_DRIVE;
  const std::string element = std::string(1, static_cast<char>('A' + drive)) + ":";
  uint32_t id = 0;
  HRESULT hr = cd::DeviceManager::Instance().Open(element, &id);
  if (FAILED(hr)) return hr;
  // Opened while already open: the module keeps one device, so the earlier
  // one is closed rather than left playing out of reach.
  if (g_open && g_device_id != 0) cd::DeviceManager::Instance().Close(g_device_id);
  g_device_id = id;
  hr = Device()->SetTimeFormat(cd::TimeFormat::kTmsf);
  if (FAILED(hr)) {
    cd::DeviceManager::Instance().Close(id);
    g_device_id = 0;
    return hr;
  }
  g_open = true;
  return S_OK;
}

HRESULT CdClose() {
  CheckOpen(true, 116);
  const HRESULT hr = cd::DeviceManager::Instance().Close(g_device_id);
  if (FAILED(hr)) return hr;
  g_device_id = 0;
  g_open = false;
  return S_OK;
}

HRESULT CdPlay(uint32_t from, uint32_t to, CdNoticeWindow window) {
  CheckOpen(true, 51);
  cd::CdAudioDevice* device = Device();
  if (device == nullptr) return cd::CDAUDIO_E_INVALID_DEVICE;
  std::optional<uint32_t> start, end;
  if (from != 0) start = from;
  if (to != 0) end = to;
  return device->Play(start, end, window);
}

HRESULT CdStop(CdNoticeWindow window) {
  CheckOpen(true, 83);
  cd::CdAudioDevice* device = Device();
  return device == nullptr ? cd::CDAUDIO_E_INVALID_DEVICE : device->Stop(window);
}

HRESULT CdEject(CdNoticeWindow window) {
  CheckOpen(true, 94);
  cd::CdAudioDevice* device = Device();
  return device == nullptr ? cd::CDAUDIO_E_INVALID_DEVICE : device->OpenDoor(window);
}

HRESULT CdCloseDoor(CdNoticeWindow window) {
  CheckOpen(true, 105);
  cd::CdAudioDevice* device = Device();
  return device == nullptr ? cd::CDAUDIO_E_INVALID_DEVICE : device->CloseDoor(window);
}

HRESULT CdGetStatus(uint32_t* mode, uint32_t* position, uint32_t* length) {
  CheckOpen(true, 128);
  cd::CdAudioDevice* device = Device();
  if (device == nullptr) return cd::CDAUDIO_E_INVALID_DEVICE;
  if (mode == nullptr || position == nullptr || length == nullptr) return E_POINTER;
  uint32_t at = 0, total = 0;
  const HRESULT hr = device->GetStatus(mode, &at, &total);
  if (FAILED(hr) || *mode == cd::kModeNotReady || *mode == cd::kModeDoorOpen) return hr;
  *position = at;
  *length = total;
  return S_OK;
}

HRESULT CdGetToc(int* track_count, uint32_t* positions) {
  CheckOpen(true, 376);
  cd::CdAudioDevice* device = Device();
  if (device == nullptr) return cd::CDAUDIO_E_INVALID_DEVICE;
  if (track_count == nullptr || positions == nullptr) return E_POINTER;
  int n = 0;
  HRESULT hr = device->GetTrackCount(&n);
  if (FAILED(hr)) return hr;
  hr = device->SetTimeFormat(cd::TimeFormat::kMsf);
  for (int track = 1; SUCCEEDED(hr) && track <= n; ++track) {
    hr = device->GetTrackPosition(track, &positions[track - 1]);
  }
  uint32_t last_length = 0;
  if (SUCCEEDED(hr)) hr = device->GetTrackLength(n, &last_length);
  if (SUCCEEDED(hr)) positions[n] = CdAddMsf(positions[n - 1], last_length);
  // Back to the working format whatever happened.
  const HRESULT restored = device->SetTimeFormat(cd::TimeFormat::kTmsf);
  if (FAILED(hr)) return hr;
  if (FAILED(restored)) return restored;
  *track_count = n;
  return S_OK;
}

HRESULT CdGetTrackType(int track_index, uint32_t* type) {
  CheckOpen(true, 360);
  cd::CdAudioDevice* device = Device();
  if (device == nullptr) return cd::CDAUDIO_E_INVALID_DEVICE;
  return device->GetTrackType(track_index + 1, type);
}

HRESULT CdGetDiscText(cd::DiscText* text) {
  CheckOpen(true, 249);
  cd::CdAudioDevice* device = Device();
  if (device == nullptr) return cd::CDAUDIO_E_INVALID_DEVICE;
  if (text == nullptr) return E_POINTER;
  cd::DiscToc toc;
  const HRESULT hr = device->GetToc(&toc);
  if (FAILED(hr)) return hr;
  *text = toc.text;
  return S_OK;
}

HRESULT CdGetIdentity(char* text, int size) {
  CheckOpen(true, 248);
  cd::CdAudioDevice* device = Device();
  if (device == nullptr) return cd::CDAUDIO_E_INVALID_DEVICE;
  if (text == nullptr || size <= 0) return E_POINTER;
  std::string identity;
  const HRESULT hr = device->GetIdentity(&identity);
  if (FAILED(hr)) return hr;
  if (identity.size() >= static_cast<size_t>(size)) {
    text[0] = '\0';
    return cd::CDAUDIO_E_BUFFER_TOO_SMALL;
  }
  std::memcpy(text, identity.c_str(), identity.size() + 1);
  return S_OK;
}
