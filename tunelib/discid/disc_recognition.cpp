#include "tunelib/discid/disc_recognition.h"

#include "platform/cdaudio/position.h"
#include "tunelib/mcilib/mcilib.h"

HRESULT RecognizeDisc(RecognizedDisc* disc) {
  if (disc == nullptr) return E_POINTER;
  *disc = RecognizedDisc{};
  uint32_t mode = 0, position = 0, length = 0;
  if (FAILED(CdGetStatus(&mode, &position, &length)) ||
      mode == vantrel::cdaudio::kModeNotReady || mode == vantrel::cdaudio::kModeDoorOpen) {
    return S_FALSE;
  }
  int count = 0;
  uint32_t positions[100] = {};
  if (FAILED(CdGetToc(&count, positions))) return S_FALSE;
  for (int i = 0; i < count; ++i) {
    uint32_t type = 0;
    if (FAILED(CdGetTrackType(i, &type))) return S_FALSE;
    if (type == vantrel::cdaudio::kTrackAudio) {
      disc->table.audio[i] = true;
      disc->has_audio = true;
    } else if (type == vantrel::cdaudio::kTrackOther) {
      disc->has_data_track = true;
    }
  }
  if (!disc->has_audio) return S_FALSE;
  FillDiscTable(&disc->table, count, positions);
  char identity[16] = {};
  if (SUCCEEDED(CdGetIdentity(identity, 15))) disc->table.media_id = ParseMediaId(identity);
  return S_OK;
}
