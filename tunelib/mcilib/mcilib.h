// The player's CD functions: one open CD audio device per process, opened by
// drive number (0 = A:), positions in the packed TMSF form (MSF for lengths
// and inside CdGetToc), see platform/cdaudio/position.h. Every function
// returns the device layer's result code (0 for success) and never throws.
// All calls come from the thread that owns the device; completion notices
// arrive on the NoticeQueue given to CdPlay, which that thread drains.
//
// Each function first checks that the device is open (CdOpen: that it is
// not). A failed check reports "ASSERT: MCILIB (n)" through the assertion
// hook, n being the function's check number, and the function goes on.
#pragma once

#include <cstdint>

#include "platform/cdaudio/disc_toc.h"
#include "platform/cdaudio/notice_queue.h"
#include "platform/com/hresult.h"

using CdNoticeWindow = vantrel::cdaudio::NoticeQueue*;  // nullptr: no notice

HRESULT CdOpen(int drive);
HRESULT CdClose();
// from, to: TMSF positions, 0 for none given. Without from the device plays
// on from where it stands; without to, to the end of the disc.
HRESULT CdPlay(uint32_t from, uint32_t to, CdNoticeWindow window);
HRESULT CdStop(CdNoticeWindow window);
HRESULT CdEject(CdNoticeWindow window);
HRESULT CdCloseDoor(CdNoticeWindow window);
// With the mode not ready or door open, returns 0 at once and leaves
// position and length as they were.
HRESULT CdGetStatus(uint32_t* mode, uint32_t* position, uint32_t* length);
// positions must hold track count + 1 entries (100 always suffice): the MSF
// start of each track and, last, the lead-out.
HRESULT CdGetToc(int* track_count, uint32_t* positions);
HRESULT CdGetTrackType(int track_index, uint32_t* type);
HRESULT CdGetIdentity(char* text, int size);
// The disc's own titles (CD-Text), cleaned; empty fields when it has none.
HRESULT CdGetDiscText(vantrel::cdaudio::DiscText* text);

// The assertion message goes here; the default writes a line to stderr. The
// player sets a function that shows a message box. Returns the previous hook.
using CdAssertHook = void (*)(const char* message);
CdAssertHook SetCdAssertHook(CdAssertHook hook);

// The end of a track as the device counts it: start + length, field by field
// with carries (frames into seconds at 75, seconds into minutes at 60),
// minutes kept to one byte. Both MSF.
uint32_t CdAddMsf(uint32_t start, uint32_t length);
