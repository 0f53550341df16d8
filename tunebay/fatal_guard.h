// The program's last line against a catalogue failure: a CFatalException
// that escapes an event handler ends the program in order (the event loop
// quits, the exit processing runs) instead of aborting it.
#pragma once

#include <QCoreApplication>

#include "tunebay/fatal_exception.h"

namespace tunebay {

template <class Application>
class FatalGuardedApplication : public Application {
 public:
  using Application::Application;

  bool notify(QObject* receiver, QEvent* event) override {
    try {
      return Application::notify(receiver, event);
    } catch (const CFatalException&) {
      QCoreApplication::exit(1);
      return false;
    }
  }
};

}  // namespace tunebay
