// Holds back the notices of changes another program made to the catalogue
// while the browser is in the middle of something that lets events run: a
// long expansion of the content tree, an import with its progress window,
// a modal sheet or question. Applying a change then would rebuild, and so
// free, what that operation still holds. Each such operation takes a Scope
// for as long as it runs; the notices that come meanwhile become one, sent
// from the event loop once the last scope has ended.
#pragma once

#include <QObject>
#include <QPointer>

namespace rekkaapp {

class BusyGate : public QObject {
  Q_OBJECT

 public:
  // Holds the gate for its lifetime; a null gate holds nothing.
  class Scope {
   public:
    explicit Scope(BusyGate* gate);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    QPointer<BusyGate> gate_;
  };

  explicit BusyGate(QObject* parent = nullptr);

  bool busy() const { return holds_ > 0; }
  // A notice came while busy and is not sent yet.
  bool held() const { return held_; }

  // Another program changed the catalogue: passed on at once when nothing
  // holds the gate, else kept for later.
  void Notice();
  // What is shown is about to be read afresh as a whole (another catalogue
  // opened, the refresh after an import): a notice kept so far has nothing
  // left to show.
  void ForgetHeld() { held_ = false; }

 signals:
  void changedOutside();

 private:
  void Hold() { ++holds_; }
  void Release();
  void SendHeld();

  int holds_ = 0;
  bool held_ = false;
  bool send_posted_ = false;
};

}  // namespace rekkaapp
