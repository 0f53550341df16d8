// The engine on a disc-image drive: a sound output that throws the samples
// away, a step pacer that moves playing forward by exact sector counts, a
// manual clock, and a fake catalogue (or the real one) written back when the
// event loop runs empty, as in the program.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/position.h"
#include "platform/cdaudio/tests/disc_fixture.h"
#include "platform/com/tests/temp_config_dir.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/idle_write_back.h"
#include "tunebay/player_wnd.h"
#include "tunebay/tests/fake_catalogue.h"
#include "tunebay/tests/message_capture.h"
#include "tunelib/mcilib/mcilib.h"

namespace tunebay::testing {

namespace cd = vantrel::cdaudio;

class DiscardSink : public cd::PcmSink {
 public:
  HRESULT Prepare() override {
    written_ = 0;
    return S_OK;
  }
  HRESULT Write(const uint8_t*, int frames) override {
    written_ += frames;
    return S_OK;
  }
  HRESULT Drain() override { return S_OK; }
  void Release() override {}
  int64_t FramesHeard() override { return written_; }

 private:
  std::atomic<int64_t> written_{0};
};

// Runs the event loop until done() holds or five seconds pass.
inline bool SpinUntil(const std::function<bool()>& done, int timeout_ms = 5000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    cd::OutputConfig output;
    output.make_sink = [] { return std::make_unique<DiscardSink>(); };
    output.make_pacer = [this] { return pacer_; };
    cd::DeviceManager::Instance().SetOutput(output);
    cue_ = folder_.File("disc.cue");
    drive_ = *cd::DeviceManager::Instance().drives().AddImage(cue_);
    store_->SetSetting("Internet\\AlwaysConnect", 0);
  }
  void TearDown() override {
    engine_.reset();
    access_->Close();
    cd::DeviceManager::Instance().drives().RemoveImages();
    cd::DeviceManager::Instance().SetOutput(cd::OutputFromEnvironment());
  }

  // Puts a disc image at the drive's path (the door has to close for the
  // drive to see it).
  void WriteDisc(const std::string& description) {
    ASSERT_EQ(cd::test::WriteImage(folder_, "disc", description), cue_);
  }
  void RemoveDisc() {
    std::filesystem::remove(cue_);
    std::filesystem::remove(folder_.File("disc.bin"));
  }
  void OpenCatalogue() {
    if (!access_->is_open()) {
      ASSERT_TRUE(access_->Open("/discs/test.rkc", 0));
      InstallIdleWriteBack(access_.get(), &idle_context_);
    }
  }
  void StartEngine(int requested_track = -1) {
    OpenCatalogue();
    engine_ = std::make_unique<CPlayerWnd>(access_.get(), &clock_, drive_, requested_track);
    QObject::connect(engine_.get(), &CPlayerWnd::noticeHandled, [this](uint32_t code) {
      ++notices_;
      last_notice_ = code;
    });
    QObject::connect(engine_.get(), &CPlayerWnd::quitRequested, [this] { ++quits_; });
    ASSERT_TRUE(engine_->Start());
    Idle();
  }
  // Lets the device play `sectors` more sectors and waits until it has.
  void PlayFor(int sectors) {
    pacer_->Allow(sectors);
    ASSERT_TRUE(pacer_->WaitUntilWaiting());
  }
  // Lets the current range play to its end and waits for its notice.
  void PlayToEnd() {
    const int before = notices_;
    pacer_->Allow(1 << 24);
    ASSERT_TRUE(SpinUntil([&] { return notices_ > before && last_notice_ == cd::kNoticeSuccessful; }));
  }
  void Idle() { QCoreApplication::processEvents(); }
  void EjectAndPoll() {
    engine_->Eject();
    engine_->Poll();
    Idle();
  }
  void LoadAndPoll() {
    engine_->Load();
    engine_->Poll();
    Idle();
  }
  struct Status {
    uint32_t mode = 0;
    uint32_t position = 0;
  };
  Status DeviceStatus() {
    Status s;
    uint32_t length = 0;
    EXPECT_EQ(CdGetStatus(&s.mode, &s.position, &length), S_OK);
    return s;
  }
  uint32_t DiscId() const { return engine_->disc().table.disc_id; }

  vantrel::testing::TempConfigDir config_;
  cd::test::TempFolder folder_;
  std::string cue_;
  int drive_ = 0;
  std::shared_ptr<cd::StepPacer> pacer_ = std::make_shared<cd::StepPacer>();
  std::shared_ptr<FakeStore> store_ = std::make_shared<FakeStore>();
  std::unique_ptr<CatalogueAccess> access_ =
      std::make_unique<CatalogueAccess>(FakeFactory(store_), "/opt/tunebay/");
  ManualClock clock_;
  QObject idle_context_;
  MessageCapture messages_;
  std::unique_ptr<CPlayerWnd> engine_;
  int notices_ = 0;
  uint32_t last_notice_ = 0;
  int quits_ = 0;
};

inline constexpr uint32_t Tmsf(int t, int m, int s, int f) { return cd::PackTmsf(t, m, s, f); }

}  // namespace tunebay::testing
