// Volume control: the commands on a stand-in mixer (a table of steps,
// clamping, both ways of muting, a line that is not there), the Volume
// control page and the Mixer Settings tree, and the commands on a real ALSA
// mixer: ALSA's pulse control plugin over a private PulseAudio server with a
// null sink, whose "Master" element is the sink's volume.
#include <QComboBox>
#include <QPushButton>
#include <QSlider>
#include <QTreeWidget>

#include <map>

#include "platform/cdaudio/tests/pulse_server.h"
#include "platform/com/tests/run_process.h"
#include "tunebay/dialogs/options_sheet.h"
#include "tunebay/dialogs/tests/dialog_fixture.h"
#include "tunebay/dialogs/volume/alsa_mixers.h"
#include "tunebay/dialogs/volume/volume_control.h"
#include "tunebay/dialogs/volume/volume_page.h"
#include "ui_mixer_settings_dialog.h"
#include "ui_volume_page.h"

namespace tunebay::testing {
namespace {

using namespace dialogs;

// Two devices: a card with CD, Master and Headphone lines (Master has no
// switch), and one with a single "PCM" line.
class StandInMixers : public Mixers {
 public:
  struct Line {
    int left = 40000, right = 40000;
    bool has_switch = true;
    bool muted = false;
  };
  StandInMixers() {
    lines[DestinationCode(0, 0)] = {};
    lines[DestinationCode(0, 1)] = {};
    lines[DestinationCode(0, 1)].has_switch = false;
    lines[SourceCode(0, 1, 0)] = {};
    lines[DestinationCode(0, 2)] = {};
    lines[DestinationCode(1, 0)] = {};
  }
  std::vector<MixerDevice> Devices() override {
    ++listings;
    if (gone) return {};
    MixerDevice card{0, "Card", {{"Line", LineKind::kOther, {}},
                                 {"Master", LineKind::kSpeakers, {{"CD", LineKind::kCompactDisc, {}}}},
                                 {"Headphone", LineKind::kHeadphones, {}}}};
    MixerDevice other{1, "Other", {{"PCM", LineKind::kSpeakers, {}}}};
    return {card, other};
  }
  bool GetVolume(uint32_t code, int* left, int* right) override {
    Line* line = Find(code);
    if (!line) return false;
    *left = line->left;
    *right = line->right;
    return true;
  }
  bool SetVolume(uint32_t code, int left, int right) override {
    Line* line = Find(code);
    if (!line) return false;
    line->left = left;
    line->right = right;
    return true;
  }
  bool SetMute(uint32_t code, bool mute) override {
    Line* line = Find(code);
    if (!line || !line->has_switch) return false;
    line->muted = mute;
    return true;
  }
  Line* Find(uint32_t code) {
    auto it = lines.find(code);
    return gone || it == lines.end() ? nullptr : &it->second;
  }

  std::map<uint32_t, Line> lines;
  bool gone = false;
  int listings = 0;  // calls of Devices()
};

class VolumeTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    StartEngine();
  }
  dialogs::OptionsContext VolumeContext() {
    dialogs::OptionsContext c = Context();
    c.mixers = &mixers_;
    return c;
  }
  StandInMixers mixers_;
  CVolumeControl control_{access_.get(), &mixers_};
};

TEST_F(VolumeTest, StepsClampAndMutingByLevelComesBackExactly) {
  control_.OpenLine();  // -1: the first speakers line of device 0
  ASSERT_EQ(control_.line(), DestinationCode(0, 1));
  StandInMixers::Line& master = mixers_.lines[DestinationCode(0, 1)];
  struct Step {
    int command;
    int before;
    int after;
    bool muted;
  };
  const Step steps[] = {
      {kCmdVolumeUp, 60000, 64096, false}, {kCmdVolumeUp, 64096, 65535, false}, {kCmdVolumeDown, 1000, 0, false},
      {kCmdVolumeDown, 0, 0, false},       {kCmdMute, 40000, 5000, true},       {kCmdMute, 5000, 40000, false},
  };
  for (const Step& s : steps) {
    master.left = master.right = s.before;
    if (s.command == kCmdMute && !s.muted) master.left = master.right = 5000;  // the muted level
    control_.Run(s.command);
    EXPECT_EQ(master.left, s.after) << s.command << " from " << s.before;
    EXPECT_EQ(master.right, s.after) << s.command << " from " << s.before;
    EXPECT_EQ(control_.muted(), s.muted) << s.command << " from " << s.before;
  }
}

TEST_F(VolumeTest, AStepOrMuteLevelStoredOutOfRangeActsAsTheDefault) {
  control_.OpenLine();
  StandInMixers::Line& master = mixers_.lines[DestinationCode(0, 1)];
  for (int stored : {-40, 257, 1 << 30}) {
    store_->SetSetting("Volume Control\\AdjustmentStep", stored);
    store_->SetSetting("Volume Control\\MuteLevel", stored);
    access_->WriteBack();
    master.left = master.right = 20000;
    control_.Run(kCmdVolumeUp);
    EXPECT_EQ(master.left, 20000 + 32 * 128) << stored;
    control_.Run(kCmdMute);
    EXPECT_EQ(master.left, (20000 + 32 * 128) * 64 / 512) << stored;
    control_.Run(kCmdMute);
  }
}

// Opening the line at start-up touches no sound device: the default line is
// looked up by the first command, once per opening.
TEST_F(VolumeTest, TheDefaultLineIsLookedUpByTheFirstCommandNotAtOpening) {
  control_.OpenLine();
  EXPECT_TRUE(control_.lineReady());
  EXPECT_EQ(mixers_.listings, 0);
  StandInMixers::Line& master = mixers_.lines[DestinationCode(0, 1)];
  master.left = master.right = 1000;
  control_.Run(kCmdVolumeUp);
  control_.Run(kCmdVolumeUp);
  EXPECT_EQ(master.left, 1000 + 2 * 32 * 128);
  EXPECT_EQ(mixers_.listings, 1);
  control_.OpenLine();  // message 1072: looked up afresh
  control_.Run(kCmdVolumeDown);
  EXPECT_EQ(mixers_.listings, 2);
}

TEST_F(VolumeTest, MuteByTheLinesSwitchAndLinesThatAreNotThere) {
  store_->SetSetting("Volume Control\\MixerMute", 1);
  store_->SetSetting("Volume Control\\MixerLine", static_cast<int>(DestinationCode(0, 2)));
  control_.OpenLine();
  control_.Run(kCmdMute);
  EXPECT_TRUE(mixers_.lines[DestinationCode(0, 2)].muted);
  EXPECT_TRUE(control_.muted());
  control_.Run(kCmdMute);
  EXPECT_FALSE(mixers_.lines[DestinationCode(0, 2)].muted);
  EXPECT_FALSE(control_.muted());

  // A line without a switch cannot be muted by it; the flag stays clear.
  store_->SetSetting("Volume Control\\MixerLine", static_cast<int>(DestinationCode(0, 1)));
  access_->WriteBack();
  control_.OpenLine();
  control_.Run(kCmdMute);
  EXPECT_FALSE(control_.muted());

  // The mixer vanished: the line is still ready, every command does nothing.
  mixers_.gone = true;
  control_.OpenLine();
  EXPECT_TRUE(control_.lineReady());
  for (int command : {kCmdVolumeUp, kCmdVolumeDown, kCmdMute}) control_.Run(command);
  EXPECT_FALSE(control_.muted());
}

TEST_F(VolumeTest, AMuteIsUndoneWhenTheDiscIsEjected) {
  WriteDisc("track silence 20\n");
  LoadAndPoll();
  UnmuteWhenTheDiscLeaves(engine_.get(), &control_);
  control_.OpenLine();
  StandInMixers::Line& master = mixers_.lines[DestinationCode(0, 1)];
  master.left = 40000;
  master.right = 20000;
  control_.Run(kCmdMute);
  ASSERT_EQ(master.left, 5000);
  ASSERT_NE(engine_->state(), kStateNotReady);
  EjectAndPoll();
  ASSERT_EQ(engine_->state(), kStateNotReady);
  EXPECT_EQ(master.left, 40000);
  EXPECT_EQ(master.right, 20000);
  EXPECT_FALSE(control_.muted());

  // By the line's switch likewise; a second eject undoes nothing more.
  store_->SetSetting("Volume Control\\MixerMute", 1);
  store_->SetSetting("Volume Control\\MixerLine", static_cast<int>(DestinationCode(0, 2)));
  access_->WriteBack();
  control_.OpenLine();
  LoadAndPoll();
  control_.Run(kCmdMute);
  ASSERT_TRUE(mixers_.lines[DestinationCode(0, 2)].muted);
  EjectAndPoll();
  EXPECT_FALSE(mixers_.lines[DestinationCode(0, 2)].muted);
  EXPECT_FALSE(control_.muted());
  EXPECT_EQ(master.left, 40000);
}

TEST_F(VolumeTest, PageListsTheTypicalLinesAndStoresPercentagesOnTheMixersScale) {
  store_->SetSetting("Volume Control\\MuteLevel", 64);
  VolumeContext();
  CVolumePage page(VolumeContext());
  auto* ui = page.ui();
  ASSERT_EQ(ui->line->count(), 4);
  EXPECT_EQ(ui->line->itemText(0), "CD (Card)");
  EXPECT_EQ(ui->line->itemData(0).toUInt(), SourceCode(0, 1, 0));
  EXPECT_EQ(ui->line->itemText(1), "Master (Card)");
  EXPECT_EQ(ui->line->itemText(2), "Headphone (Card)");
  EXPECT_EQ(ui->line->itemText(3), "PCM (Other)");
  EXPECT_EQ(ui->line->currentIndex(), 0);  // -1 takes the first entry
  EXPECT_EQ(ui->muteLevel->value(), 25);
  EXPECT_EQ(ui->step->value(), 13);  // 32 * 100 / 256, rounded
  ui->mixerMute->setChecked(true);
  EXPECT_FALSE(ui->muteLevel->isEnabled());
  ui->mixerMute->setChecked(false);
  ui->muteLevel->setValue(25);
  ui->step->setValue(100);
  ui->line->setCurrentIndex(3);
  page.Apply();
  EXPECT_EQ(SettingInt("Volume Control\\MuteLevel"), 64);
  EXPECT_EQ(SettingInt("Volume Control\\AdjustmentStep"), 256);
  EXPECT_EQ(SettingInt("Volume Control\\MixerLine"), static_cast<int>(DestinationCode(1, 0)));
  EXPECT_EQ(access_->GetString("Volume Control", "ExternalVolumeApp", "<none>"), "<none>");  // not changed
  EXPECT_EQ(Messages(), std::vector<uint32_t>{kMsgReloadVolume});
}

TEST_F(VolumeTest, TheStepAndMuteLevelSurviveAHundredOksAndASetPercentComesBack) {
  struct Case {
    int stored_step, stored_mute;  // as another program or an earlier OK left them
    int set_percent;               // -1: the page is not touched
    int kept_step;
  };
  for (const Case& c : {Case{32, 64, -1, 32}, Case{25, 77, -1, 25}, Case{0, 256, -1, 0}, Case{32, 64, 13, 32},
                        Case{32, 64, 14, 36},
                        Case{32, 64, 7, 18}, Case{32, 64, 100, 256}}) {
    store_->SetSetting("Volume Control\\AdjustmentStep", c.stored_step);
    store_->SetSetting("Volume Control\\MuteLevel", c.stored_mute);
    access_->WriteBack();
    if (c.set_percent >= 0) {
      dialogs::COptionsSheet sheet(VolumeContext());
      sheet.FindPage<CVolumePage>()->ui()->step->setValue(c.set_percent);
      sheet.accept();
    }
    for (int ok = 0; ok < 100; ++ok) {
      dialogs::COptionsSheet sheet(VolumeContext());
      if (ok == 0 && c.set_percent >= 0) {
        EXPECT_EQ(sheet.FindPage<CVolumePage>()->ui()->step->value(), c.set_percent);
      }
      sheet.accept();
    }
    EXPECT_EQ(SettingInt("Volume Control\\AdjustmentStep"), c.kept_step) << c.stored_step << " " << c.set_percent;
    EXPECT_EQ(SettingInt("Volume Control\\MuteLevel"), c.stored_mute) << c.stored_mute;
    EXPECT_EQ(SettingInt("Volume Control\\MixerLine"), -12345);
  }
}

TEST_F(VolumeTest, ALineOfARemovedCardIsAnExtraEntryWithoutNameThatCanBeReplaced) {
  store_->SetSetting("Volume Control\\MixerLine", static_cast<int>(DestinationCode(7, 3)));
  CVolumePage page(VolumeContext());
  auto* ui = page.ui();
  ASSERT_EQ(ui->line->count(), 5);
  EXPECT_EQ(ui->line->currentIndex(), 4);
  EXPECT_EQ(ui->line->currentText(), "");
  ui->line->setCurrentIndex(1);
  emit ui->line->activated(1);
  EXPECT_EQ(ui->line->count(), 4);

  // A line picked in the tree that is not in the short list becomes the extra entry.
  page.SelectCode(DestinationCode(0, 0));
  EXPECT_EQ(ui->line->currentText(), "Line");
  EXPECT_EQ(ui->line->count(), 5);
}

TEST_F(VolumeTest, WithoutAnyMixerThePageIsDisabledAndAMixerVanishingMeanwhileIsHarmless) {
  mixers_.gone = true;
  {
    CVolumePage page(VolumeContext());
    EXPECT_EQ(page.ui()->line->count(), 0);
    for (QWidget* w : std::initializer_list<QWidget*>{page.ui()->line, page.ui()->mixerMute, page.ui()->step,
                                                      page.ui()->muteLevel, page.ui()->more}) {
      EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    }
    page.Apply();
    EXPECT_EQ(SettingInt("Volume Control\\MixerLine"), -12345);  // nothing chosen, nothing stored
  }
  mixers_.gone = false;
  CVolumePage page(VolumeContext());
  page.ui()->line->setCurrentIndex(2);
  mixers_.gone = true;  // while the sheet is open
  page.Apply();
  control_.OpenLine();
  control_.Run(kCmdVolumeUp);
  EXPECT_EQ(control_.line(), DestinationCode(0, 2));
}

TEST(MixerSettingsTest, TreeOfDevicesAndLinesWithTheCurrentOneBold) {
  StandInMixers mixers;
  CMixerSettingsDialog dialog(mixers.Devices(), DestinationCode(0, 2));
  auto* ui = dialog.ui();
  ASSERT_EQ(ui->tree->topLevelItemCount(), 2);
  EXPECT_EQ(ui->tree->topLevelItem(0)->child(1)->child(0)->text(0), "CD");
  EXPECT_TRUE(ui->tree->currentItem()->font(0).bold());
  EXPECT_TRUE(ui->ok->isEnabled());
  EXPECT_EQ(dialog.name(), "Headphone");
  dialog.Select(DeviceCode(1));  // a device is no line
  EXPECT_FALSE(ui->ok->isEnabled());
  dialog.Select(SourceCode(0, 1, 0));
  EXPECT_TRUE(ui->ok->isEnabled());
  EXPECT_EQ(dialog.code(), SourceCode(0, 1, 0));
}

TEST(PlayerStreamLine, TheStreamIsAlwaysALineAndIsTheDefaultWithoutOtherMixers) {
  int left = 65535, right = 65535;
  PlayerMixers::Stream stream;
  stream.get = [&](int* l, int* r) {
    *l = left;
    *r = right;
  };
  stream.set = [&](int l, int r) {
    left = l;
    right = r;
  };
  PlayerMixers mixers(nullptr, stream);
  const std::vector<MixerDevice> devices = mixers.Devices();
  ASSERT_EQ(devices.size(), 1u);
  const uint32_t line = ResolveDefaultLine(devices);
  EXPECT_EQ(line, DestinationCode(kStreamDevice, 0));
  EXPECT_TRUE(mixers.SetVolume(line, 70000, -5));
  EXPECT_EQ(left, 65535);
  EXPECT_EQ(right, 0);
  EXPECT_FALSE(mixers.SetMute(line, true));  // muted by level instead
  EXPECT_FALSE(mixers.GetVolume(DestinationCode(0, 0), &left, &right));
}

TEST_F(VolumeTest, TheStreamLineStepsTheEnginesOwnVolume) {
  PlayerMixers::Stream stream;
  stream.get = [this](int* l, int* r) {
    *l = engine_->volumeLeft();
    *r = engine_->volumeRight();
  };
  stream.set = [this](int l, int r) { engine_->SetVolume(l, r); };
  PlayerMixers mixers(nullptr, stream);
  CVolumeControl control(access_.get(), &mixers);
  control.OpenLine();
  engine_->SetVolume(40000, 40000);
  control.Run(kCmdMute);
  EXPECT_EQ(engine_->volumeLeft(), 5000);
  control.Run(kCmdMute);
  control.Run(kCmdVolumeDown);
  EXPECT_EQ(engine_->volumeRight(), 40000 - 32 * 128);
}

// ---- a real ALSA mixer ----

int SinkVolumePercent() {
  const auto result = vantrel::testing::RunProcess({vantrel::cdaudio::test::FindProgram("pactl"), "get-sink-volume", "cd"});
  const size_t percent = result.output.find('%');
  if (result.exit_code != 0 || percent == std::string::npos) return -1;
  size_t start = percent;
  while (start > 0 && std::isdigit(static_cast<unsigned char>(result.output[start - 1]))) --start;
  return std::stoi(result.output.substr(start, percent - start));
}

TEST(AlsaMixerTest, VolumeStepsReachTheSoundServersSink) {
  vantrel::cdaudio::test::PulseServer server;
  if (!server.Missing().empty()) GTEST_SKIP() << server.Missing();
  AlsaMixers mixers({"pulse"});
  const std::vector<MixerDevice> devices = mixers.Devices();
  ASSERT_EQ(devices.size(), 1u);
  const uint32_t master = ResolveDefaultLine(devices);
  ASSERT_NE(master, 0u);
  EXPECT_EQ(FindLine(devices, master)->name, "Master");

  ASSERT_TRUE(mixers.SetVolume(master, 32768, 32768));
  int left = 0, right = 0;
  ASSERT_TRUE(mixers.GetVolume(master, &left, &right));
  EXPECT_NEAR(left, 32768, 2);
  EXPECT_EQ(SinkVolumePercent(), 50);

  vantrel::testing::TempConfigDir config;
  auto store = std::make_shared<FakeStore>();
  CatalogueAccess access(FakeFactory(store), "/opt/tunebay/");
  ASSERT_TRUE(access.Open("/discs/test.rkc", 0));
  CVolumeControl control(&access, &mixers);
  control.OpenLine();
  control.Run(kCmdVolumeUp);
  ASSERT_TRUE(mixers.GetVolume(master, &left, &right));
  EXPECT_NEAR(left, 32768 + 4096, 2);
  store->SetSetting("Volume Control\\MixerMute", 1);
  access.WriteBack();  // read afresh
  control.Run(kCmdMute);
  EXPECT_TRUE(control.muted());
  EXPECT_NE(vantrel::testing::RunProcess({vantrel::cdaudio::test::FindProgram("pactl"), "get-sink-mute", "cd"})
                .output.find("yes"),
            std::string::npos);
  control.Run(kCmdMute);
  EXPECT_FALSE(control.muted());
  // No such element, no such device: the operations fail, nothing breaks.
  EXPECT_FALSE(mixers.GetVolume(DestinationCode(0, 40), &left, &right));
  AlsaMixers none({"hw:97"});
  EXPECT_TRUE(none.Devices().empty());
  EXPECT_FALSE(none.SetVolume(DestinationCode(0, 0), 1, 1));
  access.Close();
}

}  // namespace
}  // namespace tunebay::testing
