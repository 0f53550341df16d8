#include "tunebay/lookup/window_layout.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdint>

#include "platform/registry/registry.h"

namespace tunebay {
namespace {

namespace reg = vantrel::registry;
constexpr const char* kLayoutKey = "Software\\Vantrel\\Tunebay\\Layout";

std::optional<int> ReadInt(const char* name) {
  uint32_t value = 0;
  if (FAILED(reg::GetDword(reg::Hive::CurrentUser, kLayoutKey, name, &value))) return std::nullopt;
  return static_cast<int>(value);
}

void WriteInt(const char* name, int value) {
  reg::SetDword(reg::Hive::CurrentUser, kLayoutKey, name, static_cast<uint32_t>(value));
}

}  // namespace

ConnectionWindowLayout LoadConnectionWindowLayout() {
  ConnectionWindowLayout layout;
  layout.minimized = ReadInt("ConnMinimized").value_or(0) == 1;
  std::optional<int> left = ReadInt("ConnLeft");
  std::optional<int> top = ReadInt("ConnTop");
  if (left && top) layout.position = QPoint(*left, *top);
  return layout;
}

void SaveConnectionWindowLayout(bool minimized, QPoint position) {
  WriteInt("ConnMinimized", minimized ? 1 : 0);
  if (minimized) return;
  WriteInt("ConnLeft", position.x());
  WriteInt("ConnTop", position.y());
}

QRect OnAvailableScreen(const QRect& wanted) {
  QScreen* best = QGuiApplication::primaryScreen();
  long long best_overlap = 0;
  for (QScreen* screen : QGuiApplication::screens()) {
    const QRect common = screen->availableGeometry().intersected(wanted);
    const long long overlap = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
    if (overlap > best_overlap) {
      best = screen;
      best_overlap = overlap;
    }
  }
  if (best == nullptr) return wanted;
  const QRect area = best->availableGeometry();
  QRect placed = wanted;
  // Right and bottom first, so that a window larger than the screen keeps
  // its title bar and left edge in view.
  placed.moveRight(std::min(placed.right(), area.right()));
  placed.moveBottom(std::min(placed.bottom(), area.bottom()));
  placed.moveLeft(std::max(placed.left(), area.left()));
  placed.moveTop(std::max(placed.top(), area.top()));
  return placed;
}

}  // namespace tunebay
