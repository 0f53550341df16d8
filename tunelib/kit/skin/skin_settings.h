// Process-wide appearance switches of the dialogs, set by the programs at
// start from their settings ("DisableBackground", "DisableGradient" and the
// four caption colours) and used on the user-interface thread only.
//
// The skin switch is copied into each dialog and sheet when it is made. The
// gradient caption is drawn as a band along the top of the skinned dialogs
// and sheets, and with InstallDialogHook of every other dialog too (the
// window manager draws the real title bar); custom captions and their
// colours apply to every open one at once. A pair of colours both black (the
// settings' default) stands for the window palette's own: highlight (mid
// when inactive) fading halfway into the window colour.
#pragma once

#include <QColor>

void SetSkinEnabled(bool on);  // initially off
bool IsSkinEnabled();

void EnableCustomCaptions(bool on);  // initially on
bool AreCustomCaptionsEnabled();

struct CaptionColors {
  QColor active_start = Qt::black, active_end = Qt::black;
  QColor inactive_start = Qt::black, inactive_end = Qt::black;
};
void SetCaptionColors(QColor active_start, QColor active_end, QColor inactive_start, QColor inactive_end);
CaptionColors GetCaptionColors();

// Whether the display shows more than 256 colours; the skin and the caption
// band are drawn only then.
bool IsTrueColorDisplay();
