#include "tunelib/kit/skin/skin_settings.h"

#include <QApplication>
#include <QPixmap>
#include <QWidget>

namespace {

struct Settings {
  bool skin = false;
  bool captions = true;
  CaptionColors colors;
};

Settings& Current() {
  static Settings settings;
  return settings;
}

void RepaintAllWindows() {
  for (QWidget* window : QApplication::topLevelWidgets()) window->update();
}

}  // namespace

void SetSkinEnabled(bool on) { Current().skin = on; }
bool IsSkinEnabled() { return Current().skin; }

void EnableCustomCaptions(bool on) {
  if (Current().captions == on) return;
  Current().captions = on;
  RepaintAllWindows();
}

bool AreCustomCaptionsEnabled() { return Current().captions; }

void SetCaptionColors(QColor active_start, QColor active_end, QColor inactive_start, QColor inactive_end) {
  Current().colors = {active_start, active_end, inactive_start, inactive_end};
  RepaintAllWindows();
}

CaptionColors GetCaptionColors() { return Current().colors; }


bool IsTrueColorDisplay() { return QPixmap::defaultDepth() > 8; }
