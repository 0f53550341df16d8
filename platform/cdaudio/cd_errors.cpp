#include "platform/cdaudio/cd_errors.h"

namespace vantrel::cdaudio {

const char* CdErrorText(HRESULT hr) {
  switch (hr) {
    case S_OK: return "success";
    case CDAUDIO_E_NO_DRIVE: return "no such CD drive";
    case CDAUDIO_E_NOT_READY: return "no disc in the drive";
    case CDAUDIO_E_DOOR_OPEN: return "the drive's door is open";
    case CDAUDIO_E_OUT_OF_RANGE: return "position outside the disc";
    case CDAUDIO_E_NOT_AUDIO: return "not an audio track";
    case CDAUDIO_E_BAD_TOC: return "unusable table of contents";
    case CDAUDIO_E_BAD_IMAGE: return "damaged or unknown disc image";
    case CDAUDIO_E_IMAGE_MISSING: return "disc image or its data file missing or not a regular file";
    case CDAUDIO_E_READ: return "read error";
    case CDAUDIO_E_DEVICE_GONE: return "the drive stopped answering";
    case CDAUDIO_E_OUTPUT: return "sound output failed";
    case CDAUDIO_E_UNSUPPORTED: return "not supported by the drive";
    case CDAUDIO_E_BUFFER_TOO_SMALL: return "buffer too small";
    case CDAUDIO_E_INVALID_DEVICE: return "no such open device";
    case E_POINTER: return "null pointer";
    default: return "error";
  }
}

}  // namespace vantrel::cdaudio
