// The clock that lets the reading thread emit the next run of sectors. A
// real ALSA output paces playback by blocking in its writes, so people get
// FreeRunPacer; a WAV file has no pace of its own and gets RealTimePacer when
// someone listens along, FreeRunPacer when only the frames matter. Tests use
// StepPacer to move playback forward by an exact number of sectors without
// waiting in real time.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace vantrel::cdaudio {

class Pacer {
 public:
  virtual ~Pacer() = default;
  // Reading thread: blocks until sectors may be emitted and returns how many
  // (1 to wanted). 0 once Interrupt has been called (the range is being
  // stopped).
  virtual int Admit(int wanted) = 0;
  // Owner thread: wakes and fails every Admit until Rearm.
  virtual void Interrupt() = 0;
  // Owner thread, with no reading thread running: a new range begins (a
  // StepPacer forgets what was allowed before).
  virtual void Rearm() = 0;
};

std::unique_ptr<Pacer> MakeFreeRunPacer();
std::unique_ptr<Pacer> MakeRealTimePacer();

class StepPacer : public Pacer {
 public:
  // Lets the reading thread emit `sectors` more sectors.
  void Allow(int sectors);
  // Waits until every allowed sector has been emitted and the thread asks for
  // the next one; false on timeout (for instance because the range ended).
  bool WaitUntilWaiting(std::chrono::milliseconds timeout = std::chrono::seconds(10));

  int Admit(int wanted) override;
  void Interrupt() override;
  void Rearm() override;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  long allowance_ = 0;
  bool waiting_ = false;
  bool interrupted_ = false;
};

}  // namespace vantrel::cdaudio
