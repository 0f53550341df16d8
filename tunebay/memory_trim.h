// Gives back to the system the memory that start-up and each change of the
// player's state leave free. A player sits in the tray for hours with little
// to do, and glibc keeps freed blocks (pictures drawn once, configuration
// parsed once, a thread's scratch) in its heaps unless asked to return them.
#pragma once

#include <QObject>
#include <QTimer>

namespace tunebay {

class MemoryTrimmer : public QObject {
 public:
  explicit MemoryTrimmer(QObject* parent = nullptr);

  // The trim runs once the player has settled: kSettleMs after the last call.
  void Soon() { timer_.start(); }

  static constexpr int kSettleMs = 5000;

 private:
  QTimer timer_;
};

}  // namespace tunebay
