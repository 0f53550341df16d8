// Result codes of the CD audio device layer. Every operation of the layer
// returns one of these (or a general code of platform/com) and never throws.
#pragma once

#include "platform/com/hresult.h"

namespace vantrel::cdaudio {

namespace detail {
constexpr HRESULT CdCode(uint32_t low) { return static_cast<HRESULT>(0x80046000u | low); }
}  // namespace detail

// The drive letter names no drive of the drive table.
inline constexpr HRESULT CDAUDIO_E_NO_DRIVE = detail::CdCode(0x01);
// The drive holds no readable disc (empty drive, disc still spinning up).
inline constexpr HRESULT CDAUDIO_E_NOT_READY = detail::CdCode(0x02);
// The door (tray) is open.
inline constexpr HRESULT CDAUDIO_E_DOOR_OPEN = detail::CdCode(0x03);
// A track number or position lies outside the disc.
inline constexpr HRESULT CDAUDIO_E_OUT_OF_RANGE = detail::CdCode(0x04);
// The range starts in a data track, which has no sound to play.
inline constexpr HRESULT CDAUDIO_E_NOT_AUDIO = detail::CdCode(0x05);
// The table of contents is missing or inconsistent.
inline constexpr HRESULT CDAUDIO_E_BAD_TOC = detail::CdCode(0x06);
// A disc image cannot be parsed (damaged cue sheet, unknown format).
inline constexpr HRESULT CDAUDIO_E_BAD_IMAGE = detail::CdCode(0x07);
// A disc image or a file it names does not exist or is not a regular file
// (a FIFO, a device, a folder).
inline constexpr HRESULT CDAUDIO_E_IMAGE_MISSING = detail::CdCode(0x08);
// Sectors could not be read from the disc.
inline constexpr HRESULT CDAUDIO_E_READ = detail::CdCode(0x09);
// The drive stopped answering (unplugged, disc pulled out while playing).
inline constexpr HRESULT CDAUDIO_E_DEVICE_GONE = detail::CdCode(0x0A);
// The PCM output cannot be opened or refused samples.
inline constexpr HRESULT CDAUDIO_E_OUTPUT = detail::CdCode(0x0B);
// The drive cannot do this (no motorised tray, no way to close it).
inline constexpr HRESULT CDAUDIO_E_UNSUPPORTED = detail::CdCode(0x0C);
// A text answer does not fit the caller's buffer.
inline constexpr HRESULT CDAUDIO_E_BUFFER_TOO_SMALL = detail::CdCode(0x0D);
// The device id names no open device.
inline constexpr HRESULT CDAUDIO_E_INVALID_DEVICE = detail::CdCode(0x0E);

}  // namespace vantrel::cdaudio

namespace vantrel::cdaudio {
// A short English description of a result code of this layer (or "error").
const char* CdErrorText(HRESULT hr);
}  // namespace vantrel::cdaudio
