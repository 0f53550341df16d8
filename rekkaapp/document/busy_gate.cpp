#include "rekkaapp/document/busy_gate.h"

#include <QMetaObject>

namespace rekkaapp {

BusyGate::Scope::Scope(BusyGate* gate) : gate_(gate) {
  if (gate_) gate_->Hold();
}

BusyGate::Scope::~Scope() {
  if (gate_) gate_->Release();
}

BusyGate::BusyGate(QObject* parent) : QObject(parent) {}

void BusyGate::Notice() {
  if (busy()) {
    held_ = true;
    return;
  }
  emit changedOutside();
}

void BusyGate::Release() {
  if (--holds_ > 0 || !held_ || send_posted_) return;
  // Not from here: the scope may end inside the code that took it (a tree
  // view's expansion), which still uses what the change would rebuild.
  send_posted_ = true;
  QMetaObject::invokeMethod(this, &BusyGate::SendHeld, Qt::QueuedConnection);
}

void BusyGate::SendHeld() {
  send_posted_ = false;
  // Busy again (a new scope began before the loop came round): its end sends.
  if (busy() || !held_) return;
  held_ = false;
  emit changedOutside();
}

}  // namespace rekkaapp
