#include "tunebay/windows/start_logo.h"

#include <QGuiApplication>
#include <QScreen>

#include "tunebay/windows/message_window.h"
#include "tunelib/kit/controls/splash_wnd.h"
#include "tunelib/kit/pictures/picture_library.h"

namespace tunebay {

void ShowStartLogo() {
  if (!HasDisplay()) return;
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen || screen->depth() <= 8) return;
  const CPictureLibrary library;
  if (!library.IsLoaded()) return;
  const QImage logo = library.DecodeResource(CPictureLibrary::kLogo);
  const QImage mask = library.DecodeResource(CPictureLibrary::kLogoMask);
  if (logo.isNull() || mask.isNull()) return;
  CSplashWnd splash;
  splash.Show(logo, mask, kLogoFadeMs);
}

}  // namespace tunebay
