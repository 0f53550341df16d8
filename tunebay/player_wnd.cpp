#include "tunebay/player_wnd.h"

#include <algorithm>
#include <optional>

#include "tunebay/offline_lookups.h"
#include "tunebay/registry_settings.h"
#include "tunebay/upgrade_check.h"
#include "tunelib/kit/version/file_version_info.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <vector>

#include "platform/cdaudio/cd_errors.h"
#include "platform/cdaudio/device_manager.h"
#include "platform/cdaudio/position.h"
#include "platform/cdaudio/stream_volume.h"
#include "tunebay/fatal_exception.h"
#include "tunebay/message_box.h"
#include "tunelib/discid/disc_recognition.h"
#include "tunelib/mcilib/mcilib.h"

namespace tunebay {

namespace cd = vantrel::cdaudio;
namespace cddb = vantrel::cddb;

namespace {

constexpr char kGeneral[] = "General";
constexpr int kToggleMarker = 1778;  // "the disc record has no value of its own"
// The cause reported for a range that ended with a failure notice.
constexpr HRESULT kPlayingBrokeOff = E_FAIL;

// Cuts a text to at most 79 bytes without splitting a UTF-8 character.
std::string CutText(std::string text) {
  if (text.size() <= static_cast<size_t>(kTextCapacity)) return text;
  size_t end = kTextCapacity;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text;
}

std::string DefaultTrackTitle(int number) {
  char text[24];
  std::snprintf(text, sizeof text, "Track %02d", number);
  return text;
}

std::string Numbered(const char* prefix, int number) { return prefix + std::to_string(number); }

uint32_t TmsfFromFrames(int track_number, int frames) {
  const uint32_t msf = cd::FramesToMsf(frames);
  return cd::PackTmsf(track_number, cd::MsfMinutes(msf), cd::MsfSeconds(msf), cd::MsfFrames(msf));
}

std::string PlayFailureText(HRESULT cause) {
  if (cause == kPlayingBrokeOff) {
    return "Playing stopped: the disc could not be read or the sound output failed.";
  }
  if (cause == cd::CDAUDIO_E_OUTPUT) {
    return "Cannot play the disc: the sound output cannot be opened (no sound device, or it is "
           "busy).\nTo play without sound, start Tunebay with VANTREL_CD_OUTPUT=null.";
  }
  return std::string("Cannot play the disc: ") + cd::CdErrorText(cause) + ".";
}

int TmsfOffsetFrames(uint32_t tmsf) {
  return (cd::TmsfMinutes(tmsf) * 60 + cd::TmsfSeconds(tmsf)) * cd::kFramesPerSecond +
         cd::TmsfFrames(tmsf);
}

}  // namespace

CPlayerWnd::CPlayerWnd(CatalogueAccess* catalogue, PlayerClock* clock, int drive,
                       int requested_track, QObject* parent)
    : QObject(parent),
      catalogue_(catalogue),
      clock_(clock),
      drive_(drive),
      requested_track_(requested_track) {
  retry_timer_.setInterval(kOfflineRetryMs);
  connect(&retry_timer_, &QTimer::timeout, this, [this] { Guarded([this] { RetryOfflineLookups(); }); });
  poll_timer_.setInterval(kPollIntervalMs);
  connect(&poll_timer_, &QTimer::timeout, this, [this] { Guarded([this] { TimedPoll(); }); });
  if (notices_.fd() >= 0) {
    notice_notifier_ = std::make_unique<QSocketNotifier>(notices_.fd(), QSocketNotifier::Read);
    connect(notice_notifier_.get(), &QSocketNotifier::activated, this, &CPlayerWnd::DeliverNotices);
  }
}

CPlayerWnd::~CPlayerWnd() {
  try {
    Shutdown();
  } catch (const CFatalException&) {
    // The message has been shown; the program is ending anyway.
  }
}

void CPlayerWnd::Guarded(const std::function<void()>& work) {
  try {
    work();
  } catch (const CFatalException&) {
    emit fatalEnd();
    RequestQuit();
  }
}

void CPlayerWnd::RequestQuit() {
  if (quitting_) return;
  quitting_ = true;
  poll_timer_.stop();
  retry_timer_.stop();
  emit quitRequested();
}

void CPlayerWnd::DeliverNotices() {
  Guarded([this] {
    notices_.Drain([this](const cd::Notice& notice) { PlayDone(notice.code); });
  });
}

// ---- start-up and shutdown ----

bool CPlayerWnd::ChooseDrive() {
  std::vector<int> drives;
  for (const cd::DriveEntry& entry : cd::DeviceManager::Instance().drives().Entries()) {
    drives.push_back(entry.number);
  }
  if (drives.empty()) return false;
  drive_ = drives.front();
  if (drives.size() == 1) return true;
  const std::string preferred = catalogue_->GetString(kGeneral, "Drive", "");
  if (!preferred.empty()) {
    const int wanted = std::toupper(static_cast<unsigned char>(preferred[0])) - 'A';
    if (std::find(drives.begin(), drives.end(), wanted) != drives.end()) drive_ = wanted;
  }
  return true;
}

void CPlayerWnd::ReadSettings() {
  release_device_ = catalogue_->GetInt("System", "ReleaseDevice", 0) != 0;
  ReloadExitSetting();
}

bool CPlayerWnd::Start() {
  engine_started_ = true;
  if (drive_ < 0 && !ChooseDrive()) {
    PlayerMessageBox(kMsgCannotOpenDevice, "Cannot open the CD audio device.\nTunebay will now close.");
    return false;
  }
  if (FAILED(CdOpen(drive_))) {
    PlayerMessageBox(kMsgCannotOpenDevice, "Cannot open the CD audio device.\nTunebay will now close.");
    return false;
  }
  device_open_ = true;
  ReadSettings();
  state_ = kStateNotReady;
  range_end_ = kNoPosition;
  paused_position_ = kNoPosition;
  next_order_position_ = -1;
  no_disc_since_ = kNoDiscNotCounting;
  Poll();
  if (requested_track_ >= 0) {
    const int i = FindInOrder(play_order_, play_order_count_, requested_track_);
    if (i >= 0) {
      SetRange(i);
      PlayTrack(requested_track_ + 1);
    } else {
      PlayerMessageBox(kMsgTrackNotInPlayList, "Specified track was not found in the current play list");
    }
  }
  poll_timer_.start();
  retry_timer_.start();
  return true;
}

void CPlayerWnd::Shutdown() {
  if (!engine_started_ || shut_down_) return;
  shut_down_ = true;
  emit shuttingDown();
  if (open_dialog_) delete open_dialog_.data();
  open_dialog_ = nullptr;
  poll_timer_.stop();
  retry_timer_.stop();
  delete retry_runner_.data();  // its worker is cut loose
  const int stop_on_exit = catalogue_->GetInt(kGeneral, "StopOnExit", 1);
  if (Preference("RecallPos", 1)) {
    uint32_t position = 0;
    bool record = false;
    if (state_ == kStatePlaying && stop_on_exit) {
      uint32_t mode = 0, length = 0;
      record = SUCCEEDED(CdGetStatus(&mode, &position, &length));
    } else if (state_ == kStatePaused) {
      position = paused_position_;
      record = true;
    }
    if (record) {
      const uint32_t id = disc_.table.disc_id;
      catalogue_->SetDiscInt(id, "Position", static_cast<int>(position));
      catalogue_->SetDiscInt(id, "Status", state_);
      catalogue_->SetDiscInt(id, "TimeStamp", static_cast<int>(clock_->TimeOfDay()));
    }
  }
  if (state_ == kStatePlaying && stop_on_exit) CdStop(nullptr);
  if (state_ != kStateNotReady && catalogue_->GetInt(kGeneral, "EjectOnExit", 0)) CdEject(nullptr);
  if (device_open_) {
    CdClose();
    device_open_ = false;
  }
}

// ---- settings ----

int CPlayerWnd::Preference(const std::string& key, int fallback) {
  if (state_ == kStateNotReady || !disc_loaded_) return catalogue_->GetInt(kGeneral, key, fallback);
  return DiscPreference(key, fallback);
}

int CPlayerWnd::DiscPreference(const std::string& key, int fallback) {
  const int general = catalogue_->GetInt(kGeneral, key, fallback);
  return catalogue_->GetDiscInt(disc_.table.disc_id, key, general);
}

void CPlayerWnd::ReloadReleaseSetting() {
  release_device_ = catalogue_->GetInt("System", "ReleaseDevice", 0) != 0;
}

void CPlayerWnd::ReloadExitSetting() {
  exit_no_disc_ = catalogue_->GetInt(kGeneral, "ExitNoDisc", 0) != 0;
  exit_delay_ = catalogue_->GetInt(kGeneral, "ExitNoDiscSecs", 60);
  // Sent after the play preferences changed: they hold from now on.
  if (disc_loaded_) ReadContinuousPlay();
}

// ---- poll ----

bool CPlayerWnd::EnsureDeviceOpen() {
  if (device_open_) return true;
  if (FAILED(CdOpen(drive_))) {
    PlayerMessageBox(kMsgCannotOpenDevice, "Cannot open the CD audio device.\nTunebay will now close.");
    RequestQuit();
    return false;
  }
  device_open_ = true;
  return true;
}

void CPlayerWnd::SetState(int state) {
  if (state_ == state) return;
  state_ = state;
  emit stateChanged(state);
}

bool CPlayerWnd::Recognise() {
  disc_ = PlayerDisc{};
  ++disc_revision_;
  RecognizedDisc recognised;
  const HRESULT hr = RecognizeDisc(&recognised);
  has_data_track_ = recognised.has_data_track;
  if (hr != S_OK) return false;
  disc_.table = recognised.table;
  const uint32_t id = disc_.table.disc_id;
  if (disc_.table.media_id != 0) {
    catalogue_->SetDiscInt(id, "MciId", static_cast<int>(disc_.table.media_id));
  }
  LoadTitles();
  return true;
}

// The mark on a record whose titles came from the disc's CD-Text, and the
// texts as they came (to tell whether the person changed them since).
constexpr const char* kTitleSource = "TitleSource";
constexpr const char* kFromDisc = "CD-Text";
constexpr const char* kFromCddb = "CDDB";

namespace {

// No stored text can hold a control character (CutText and the catalogue
// keep them out of titles), so this stands for "no such field".
constexpr const char* kNoField = "\x1f";

std::string DiscTextTrack(const cd::DiscText& text, int n) {
  const size_t i = static_cast<size_t>(n - 1);
  return i < text.track_titles.size() ? text.track_titles[i] : std::string();
}

}  // namespace

bool CPlayerWnd::FillFromDiscText() {
  const uint32_t id = disc_.table.disc_id;
  if (catalogue_->GetDiscInt(id, "Update", 0) != 0 || catalogue_->GetDiscString(id, "Artist", kNoField) != kNoField) {
    return false;
  }
  cd::DiscText text;
  if (FAILED(CdGetDiscText(&text)) || !text.present()) return false;
  catalogue_->SetDiscString(id, "Artist", CutText(text.artist));
  catalogue_->SetDiscString(id, "Title", CutText(text.title));
  for (int n = 1; n <= disc_.table.track_count; ++n) {
    const std::string title = CutText(DiscTextTrack(text, n));
    catalogue_->SetDiscString(id, Numbered("Track", n), title.empty() ? DefaultTrackTitle(n) : title);
  }
  catalogue_->SetDiscString(id, kTitleSource, kFromDisc);
  // Titles are there: no automatic lookup; the command still asks CDDB.
  catalogue_->SetDiscInt(id, "Update", 1);
  return true;
}

bool CPlayerWnd::MayReplaceTitles(uint32_t id) {
  if (catalogue_->GetDiscString(id, kTitleSource, "") != kFromDisc) return true;
  cd::DiscText text;
  bool unchanged = id == disc_.table.disc_id && SUCCEEDED(CdGetDiscText(&text)) &&
                   catalogue_->GetDiscString(id, "Artist", "") == CutText(text.artist) &&
                   catalogue_->GetDiscString(id, "Title", "") == CutText(text.title);
  for (int n = 1; unchanged && n <= disc_.table.track_count; ++n) {
    const std::string title = CutText(DiscTextTrack(text, n));
    unchanged = catalogue_->GetDiscString(id, Numbered("Track", n), "") ==
                (title.empty() ? DefaultTrackTitle(n) : title);
  }
  if (unchanged) return true;
  PlayerMessage question;
  question.text = "The titles of this disc came from the disc itself and were changed since.\n"
                  "Replace them with the titles found on the CDDB server?";
  question.buttons = MessageButtons::kYesNo;
  return PlayerMessageBox(question) == MessageAnswer::kYes;
}

void CPlayerWnd::LoadTitles() {
  ++disc_revision_;
  const uint32_t id = disc_.table.disc_id;
  disc_.artist = CutText(catalogue_->GetDiscString(id, "Artist", "Artist"));
  disc_.title = CutText(catalogue_->GetDiscString(id, "Title", "Title"));
  disc_.category = CutText(catalogue_->GetDiscString(id, "Category", ""));
  catalogue_->SetDiscInt(id, "TrackCount", disc_.table.track_count);
  for (int i = 0; i < 100; ++i) disc_.track_titles[i].clear();
  for (int n = 1; n <= disc_.table.track_count; ++n) {
    disc_.track_titles[n - 1] =
        CutText(catalogue_->GetDiscString(id, Numbered("Track", n), DefaultTrackTitle(n)));
  }
}

void CPlayerWnd::BuildPlayOrder() {
  ++disc_revision_;
  play_list_count_ =
      catalogue_->GetDiscIntList(disc_.table.disc_id, "PlayList", kMaxPlayList, play_list_);
  if (play_list_count_ == 0) play_list_count_ = DefaultPlayList(disc_.table, play_list_);
  play_order_count_ = PlayableEntries(play_list_, play_list_count_, disc_.table, play_order_);
  // The order is built for the disc in the table, also while it is being
  // recognised (before it counts as loaded): its own preference holds.
  if (DiscPreference("RandomPlay", 0)) ShuffleOrder(play_order_, play_order_count_, clock_->TickCount());
  ReadContinuousPlay();
}

void CPlayerWnd::ReadContinuousPlay() { continuous_play_ = DiscPreference("ContinuousPlay", 0) != 0; }

void CPlayerWnd::RecordDepartedDisc(int old_state, uint32_t old_disc) {
  uint32_t position = 0;
  if (old_state == kStatePlaying) position = last_position_;
  if (old_state == kStatePaused) position = paused_position_;
  catalogue_->SetDiscInt(old_disc, "Position", static_cast<int>(position));
  catalogue_->SetDiscInt(old_disc, "Status", old_state);
  catalogue_->SetDiscInt(old_disc, "TimeStamp", static_cast<int>(clock_->TimeOfDay()));
}

void CPlayerWnd::AnnounceTracks(int old_state, uint32_t position) {
  if (state_ == kStateNotReady) return;
  int current = -1;
  if (state_ == kStatePlaying) current = cd::TmsfTrack(position);
  if (state_ == kStatePaused) current = cd::TmsfTrack(paused_position_);
  if (old_state == kStateNotReady) {
    last_announced_track_ = current;
    emit newDiscTip(current);
  } else if (current != last_announced_track_) {
    last_announced_track_ = current;
    if (current != -1) emit newTrackTip(current);
  }
}

void CPlayerWnd::DiscArrived() {
  const uint32_t id = disc_.table.disc_id;
  if (Preference("RecallPos", 1)) {
    const uint32_t position = static_cast<uint32_t>(catalogue_->GetDiscInt(id, "Position", 0));
    const int status = catalogue_->GetDiscInt(id, "Status", kStatePlaying);
    catalogue_->SetDiscInt(id, "Position", 0);
    catalogue_->SetDiscInt(id, "Status", kStateIdle);
    if (position != 0) {
      const int64_t age = clock_->TimeOfDay() - catalogue_->GetDiscInt(id, "TimeStamp", 0);
      if (age / 3600 < Preference("RecallHours", 2) && !Preference("RandomPlay", 0)) {
        const int i = FindInOrder(play_order_, play_order_count_, cd::TmsfTrack(position) - 1);
        if (i >= 0) {
          if (status == kStatePaused) {
            paused_position_ = position;
            SetRange(i);
            SetState(kStatePaused);
          } else {
            SetRange(i);
            PlayFrom(position);
          }
          return;
        }
      }
    }
  }
  if (Preference("AutoStart", 1) && play_order_count_ > 0) PlayOrderEntry(0);
}

void CPlayerWnd::Poll() {
  hover_blocked_ = false;
  if (!EnsureDeviceOpen()) return;
  const int old_state = state_;
  const uint32_t old_disc = old_state != kStateNotReady ? disc_.table.disc_id : 0;

  uint32_t mode = 0, position = 0, length = 0;
  bool not_ready = FAILED(CdGetStatus(&mode, &position, &length)) || mode == cd::kModeDoorOpen ||
                   mode == cd::kModeNotReady;
  bool start_acquisition = false;
  if (not_ready) {
    has_data_track_ = false;
  } else if (!disc_loaded_) {
    if (!Recognise()) {
      not_ready = true;
      disc_loaded_ = false;
    } else {
      if (FillFromDiscText()) LoadTitles();
      BuildPlayOrder();
      disc_loaded_ = true;
      if (catalogue_->GetDiscInt(disc_.table.disc_id, "Update", 0) == 0 && !open_dialog_) {
        start_acquisition = catalogue_->GetInt("Internet", "AlwaysConnect", 1) != 0;
      }
    }
  }

  if (not_ready) {
    if (old_state != kStateNotReady) RecordDepartedDisc(old_state, old_disc);
    SetState(kStateNotReady);
    disc_loaded_ = false;
  } else if (mode == cd::kModeStopped) {
    if (old_state != kStatePaused) SetState(kStateIdle);
  } else if (mode == cd::kModePlaying) {
    SetState(kStatePlaying);
    last_position_ = position;
  }

  emit refreshRequested();
  if (state_ != kStateNotReady) {
    no_disc_since_ = 0;
  } else if (no_disc_since_ == 0) {
    no_disc_since_ = clock_->TickCount();
    // 0 and the not-counting marker have their own meanings.
    if (no_disc_since_ == 0 || no_disc_since_ == kNoDiscNotCounting) ++no_disc_since_;
  }
  AnnounceTracks(old_state, position);
  if (old_state == kStateNotReady && state_ == kStateIdle) DiscArrived();
  if (state_ == kStateNotReady && release_device_ && device_open_) {
    CdClose();
    device_open_ = false;
  }
  if (start_acquisition) Acquire();
}

void CPlayerWnd::TimedPoll() {
  Poll();
  NoDiscExit();
}

void CPlayerWnd::NoDiscExit() {
  if (!exit_no_disc_ || no_disc_since_ == 0 || no_disc_since_ == kNoDiscNotCounting) return;
  const uint32_t waited = clock_->TickCount() - no_disc_since_;
  if (waited < static_cast<uint32_t>(std::max(exit_delay_, 0)) * 1000u) return;
  if (open_dialog_) {
    no_disc_since_ = kNoDiscNotCounting;
    return;
  }
  RequestQuit();
}

// ---- playing ----

void CPlayerWnd::PlayTrack(int track_number) {
  const HRESULT hr =
      CdPlay(cd::PackTmsf(track_number, 0, 0, 0), range_end_ == kNoPosition ? 0 : range_end_, &notices_);
  if (FAILED(hr)) ReportPlayFailure(hr);
}

void CPlayerWnd::PlayFrom(uint32_t tmsf) {
  if (range_end_ == kNoPosition) range_end_ = 0;
  const HRESULT hr = CdPlay(tmsf, range_end_, &notices_);
  if (FAILED(hr)) ReportPlayFailure(hr);
}

void CPlayerWnd::ReportPlayFailure(HRESULT cause) {
  // Once per cause: a player retrying every track must not repeat itself.
  if (!reported_play_failures_.insert(cause).second) return;
  PlayerMessageBox(0, PlayFailureText(cause));
}

void CPlayerWnd::SetRange(int order_index) {
  if (order_index < 0 || order_index >= play_order_count_) return;
  const TrackRun run = ComputeRun(play_order_, play_order_count_, order_index, disc_.table);
  range_end_ = run.range_end;
  next_order_position_ = run.next_order_position;
}

void CPlayerWnd::PlayOrderEntry(int order_index) {
  SetRange(order_index);
  PlayTrack(play_order_[order_index] + 1);
}

void CPlayerWnd::PlayPlayListEntry(int k) {
  if (state_ == kStateNotReady || k < 0 || k >= play_list_count_) return;
  const int i = FindInOrder(play_order_, play_order_count_, play_list_[k]);
  if (i >= 0) PlayOrderEntry(i);
}

void CPlayerWnd::Stop() {
  if (state_ == kStatePlaying) {
    SetState(kStateIdle);
    CdStop(nullptr);
    hover_blocked_ = true;
  } else if (state_ == kStatePaused) {
    SetState(kStateIdle);
    Poll();
  }
}

void CPlayerWnd::PauseResume() {
  if (state_ == kStatePlaying) {
    uint32_t mode = 0, position = 0, length = 0;
    if (FAILED(CdGetStatus(&mode, &position, &length))) return;
    paused_position_ = position;
    CdStop(nullptr);
    SetState(kStatePaused);
  } else if (state_ == kStatePaused) {
    PlayFrom(paused_position_);
    SetState(kStatePlaying);
  }
}

// The track number and position that next and previous work from.
int CPlayerWnd::CurrentTrackForSkip(uint32_t* position, bool* ok) {
  *ok = true;
  if (state_ == kStatePaused) {
    *position = paused_position_;
  } else {
    uint32_t mode = 0, length = 0;
    *ok = SUCCEEDED(CdGetStatus(&mode, position, &length));
  }
  return cd::TmsfTrack(*position);
}

void CPlayerWnd::Next() {
  if (state_ == kStateNotReady) return;
  uint32_t position = 0;
  bool ok = false;
  const int track = CurrentTrackForSkip(&position, &ok);
  if (!ok) return;
  int i = FindInOrder(play_order_, play_order_count_, track - 1);
  if (i < 0) return;
  if (i == play_order_count_ - 1) {
    if (!Preference("ContinuousPlay", 0)) {
      CdStop(nullptr);
      hover_blocked_ = true;
      return;
    }
    i = -1;
  }
  PlayOrderEntry(i + 1);
  hover_blocked_ = true;
}

void CPlayerWnd::Previous() {
  if (state_ == kStateNotReady) return;
  uint32_t position = 0;
  bool ok = false;
  const int track = CurrentTrackForSkip(&position, &ok);
  if (!ok) return;
  const bool near_start = cd::TmsfMinutes(position) == 0 && cd::TmsfSeconds(position) <= 3;
  int i = FindInOrder(play_order_, play_order_count_, track - 1);
  if (i < 0) return;
  if (near_start) --i;
  if (i < 0) {
    if (!Preference("ContinuousPlay", 0)) {
      CdStop(nullptr);
      hover_blocked_ = true;
      return;
    }
    i = play_order_count_ - 1;
  }
  PlayOrderEntry(i);
  hover_blocked_ = true;
}

void CPlayerWnd::SkipForwards() {
  if (state_ != kStatePlaying && state_ != kStatePaused) return;
  const int track = cd::TmsfTrack(last_position_);
  const int skip = catalogue_->GetInt(kGeneral, "SkipTime", 15);
  // The last frame of the track at most: a play from its end would be empty.
  const int last_frame = std::max(TrackFrames(disc_.table, track - 1) - 1, 0);
  const int offset = std::min(TmsfOffsetFrames(last_position_) + skip * cd::kFramesPerSecond, last_frame);
  const int i = FindInOrder(play_order_, play_order_count_, track - 1);
  if (i < 0) return;
  SetRange(i);
  PlayFrom(TmsfFromFrames(track, offset));
  emit jumped();
}

void CPlayerWnd::SkipBackwards() {
  if (state_ != kStatePlaying && state_ != kStatePaused) return;
  const int track = cd::TmsfTrack(last_position_);
  const int skip = catalogue_->GetInt(kGeneral, "SkipTime", 15);
  const int offset = std::max(TmsfOffsetFrames(last_position_) - skip * cd::kFramesPerSecond, 0);
  const int i = FindInOrder(play_order_, play_order_count_, track - 1);
  if (i < 0) return;
  SetRange(i);
  PlayFrom(TmsfFromFrames(track, offset));
  emit jumped();
}

void CPlayerWnd::JumpInTrack(int offset_frames) {
  if (state_ != kStatePlaying && state_ != kStatePaused) return;
  const int track = CurrentTrackNumber(CurrentPosition());
  const int i = FindInOrder(play_order_, play_order_count_, track - 1);
  if (track < 1 || i < 0) return;
  const int last_frame = std::max(TrackFrames(disc_.table, track - 1) - 1, 0);
  const uint32_t to = TmsfFromFrames(track, std::clamp(offset_frames, 0, last_frame));
  SetRange(i);
  if (state_ == kStatePaused) {
    paused_position_ = to;
  } else {
    PlayFrom(to);
    last_position_ = to;
  }
  emit jumped();
}

uint32_t CPlayerWnd::CurrentPosition() {
  if (state_ == kStatePaused) return paused_position_;
  if (state_ != kStatePlaying) return 0;
  uint32_t mode = 0, position = 0, length = 0;
  if (FAILED(CdGetStatus(&mode, &position, &length)) || mode != cd::kModePlaying) return last_position_;
  return position;
}

int CPlayerWnd::CurrentTrackNumber(uint32_t position) const {
  if (state_ == kStatePlaying || state_ == kStatePaused) return cd::TmsfTrack(position);
  if (state_ == kStateIdle && play_order_count_ > 0) return play_order_[0] + 1;
  return 0;
}

void CPlayerWnd::SetVolume(int left, int right) {
  cd::StreamVolume& volume = cd::DeviceManager::Instance().volume();
  if (volume.left() == left && volume.right() == right) return;
  volume.Set(left, right);
  emit volumeChanged();
}

int CPlayerWnd::volumeLeft() const { return cd::DeviceManager::Instance().volume().left(); }
int CPlayerWnd::volumeRight() const { return cd::DeviceManager::Instance().volume().right(); }

void CPlayerWnd::RequestOptions() {
  QMetaObject::invokeMethod(this, &CPlayerWnd::optionsRequested, Qt::QueuedConnection);
}

void CPlayerWnd::Exit() {
  CancelLookup();
  if (dialogOpen()) {
    emit raiseDialogRequested();
    return;
  }
  RequestQuit();
}

void CPlayerWnd::RunCommand(const std::function<void()>& command) {
  Guarded([&] {
    command();
    if (!quitting_) Poll();
  });
}

void CPlayerWnd::Eject() {
  if (!EnsureDeviceOpen()) return;
  CdEject(nullptr);
  hover_blocked_ = true;
}

void CPlayerWnd::Load() {
  if (!EnsureDeviceOpen()) return;
  CdCloseDoor(nullptr);
  hover_blocked_ = true;
}

void CPlayerWnd::PlayDone(uint32_t code) {
  if (code == cd::kNoticeFailure) ReportPlayFailure(kPlayingBrokeOff);
  if (code != cd::kNoticeSuccessful) {
    emit noticeHandled(code);
    return;
  }
  // A range played to its end: the output works, later failures are news.
  reported_play_failures_.clear();
  if (next_order_position_ != -1) {
    PlayOrderEntry(next_order_position_);
  } else if (play_order_count_ > 0 && continuous_play_) {
    PlayOrderEntry(0);
  } else if (Preference("EjectAtEnd", 0)) {
    last_position_ = 0;
    paused_position_ = 0;
    CdEject(nullptr);
  }
  Poll();
  emit noticeHandled(code);
}

int CPlayerWnd::PlayRequest(int drive, int track) {
  if (state_ == kStateNotReady) Poll();
  if (state_ == kStateNotReady) return kPlayRequestNoDisc;
  if (drive != drive_) return kPlayRequestOtherDrive;
  if (track == -1) {
    if (state_ == kStateIdle) PlayPlayListEntry(0);
    else if (state_ == kStatePaused) PauseResume();
    return kPlayRequestDone;
  }
  const int i = FindInOrder(play_order_, play_order_count_, track);
  if (i < 0) return kPlayRequestNotInOrder;
  PlayOrderEntry(i);
  return kPlayRequestDone;
}

int CPlayerWnd::RemoteControl(int code, int point) {
  switch (code) {
    case kRemoteMenu:
      emit menuRequested(point & 0xFFFF, (point >> 16) & 0xFFFF);
      break;
    case kRemotePrevious:
      Previous();
      break;
    case kRemoteNext:
      Next();
      break;
    case kRemoteStopEjectLoad:
      if (state_ == kStateNotReady) Load();
      else if (state_ == kStateIdle) Eject();
      else Stop();
      break;
    case kRemotePlayPause:
      if (state_ == kStateNotReady) Load();
      else if (state_ == kStateIdle && play_order_count_ > 0) PlayOrderEntry(0);
      else if (state_ != kStateIdle) PauseResume();
      break;
    case kRemoteOptions:
      // The answer goes out first; the sheet opens from the event loop.
      RequestOptions();
      break;
    default:
      break;
  }
  return state_;
}

int CPlayerWnd::HandleMessage(uint32_t message, int first, int second, const std::string& drive_path) {
  int answer = -1;
  Guarded([&] {
    if (message == kMessagePlayRequest) {
      int drive = first;
      if (!drive_path.empty()) {
        const auto own = cd::DeviceManager::Instance().drives().Find(drive_);
        drive = own && own->path == drive_path ? drive_ : -1;
      }
      answer = PlayRequest(drive, second);
    } else if (message == kMessageRemoteControl) {
      answer = RemoteControl(first, second);
    } else {
      answer = state_;
    }
  });
  return answer;
}

void CPlayerWnd::RebuildOrder() {
  if (state_ == kStateNotReady) return;
  BuildPlayOrder();
  if (state_ == kStatePlaying && play_order_count_ > 0) {
    PlayOrderEntry(0);
  } else if (state_ == kStatePaused) {
    SetState(kStateIdle);
    Poll();
  }
}

void CPlayerWnd::ToggleContinuous() {
  const int own = disc_loaded_ ? catalogue_->GetDiscInt(disc_.table.disc_id, "ContinuousPlay", kToggleMarker)
                               : kToggleMarker;
  if (disc_loaded_ && own != kToggleMarker) {
    catalogue_->SetDiscInt(disc_.table.disc_id, "ContinuousPlay", !own);
  } else {
    catalogue_->SetInt(kGeneral, "ContinuousPlay", !catalogue_->GetInt(kGeneral, "ContinuousPlay", 0));
  }
  if (disc_loaded_) ReadContinuousPlay();
  emit playPreferencesChanged();
}

void CPlayerWnd::ToggleRandom() {
  const int own = disc_loaded_ ? catalogue_->GetDiscInt(disc_.table.disc_id, "RandomPlay", kToggleMarker)
                               : kToggleMarker;
  if (disc_loaded_ && own != kToggleMarker) {
    catalogue_->SetDiscInt(disc_.table.disc_id, "RandomPlay", !own);
  } else {
    catalogue_->SetInt(kGeneral, "RandomPlay", !catalogue_->GetInt(kGeneral, "RandomPlay", 0));
  }
  RebuildOrder();
  emit playPreferencesChanged();
}

void CPlayerWnd::ReloadTitles() {
  if (disc_loaded_) LoadTitles();
  emit refreshRequested();
}

// ---- acquisition ----

cddb::MemorySettings CPlayerWnd::LookupSettings() {
  // The worker never touches the catalogue: it gets a copy of what it reads.
  cddb::MemorySettings settings;
  for (const char* key : {"Protocol", "CDDBPort", "UseProxy", "HTTPProxyPort", "CDDBTimeout"}) {
    if (auto value = catalogue_->FindInt("Internet", key)) settings.SetInt("Internet", key, *value);
  }
  for (const char* key : {"CDDBSite", "HTTPSite", "HTTPPath", "HTTPProxyName"}) {
    if (auto value = catalogue_->FindString("Internet", key)) settings.SetString("Internet", key, *value);
  }
  if (auto value = catalogue_->FindString("Mail", "EmailAddress")) {
    settings.SetString("Mail", "EmailAddress", *value);
  }
  return settings;
}

void CPlayerWnd::Acquire() {
  if (dialogOpen()) {
    emit raiseDialogRequested();
    return;
  }
  if (!disc_loaded_) return;
  auto* runner = new AcquisitionRunner(LookupSettings(), disc_.table, fetch_, this);
  runner->SetChosenMatch(catalogue_->GetDiscString(disc_.table.disc_id, kChosenMatchField, ""));
  // Without a display nobody can choose: the first match is taken.
  if (presenter_) runner->SetChooser([p = presenter_](const auto& offered) { return p->ChooseMatch(offered); });
  open_dialog_ = runner;
  lookup_runner_ = runner;
  runner->Start();
  if (presenter_) {
    lookup_window_ = presenter_->ShowModeless(runner, QStringLiteral("Acquire"));
    if (lookup_window_) open_dialog_ = lookup_window_;
  }
  // After the window's own handler, so that the window is gone before the
  // result's message shows.
  connect(runner, &AcquisitionRunner::finished, this,
          [this, runner] { Guarded([this, runner] { StoreFetchedInformation(runner); }); });
  emit acquisitionStarted();
}

void CPlayerWnd::CancelLookup() {
  if (!lookupOpen()) return;
  AcquisitionRunner* runner = lookup_runner_;
  // The window's own Cancel, so that it keeps its place for next time.
  if (!lookup_window_ || !QMetaObject::invokeMethod(lookup_window_, "reject")) runner->Cancel();
  // At once rather than from the event loop: the program may be on its way out.
  StoreFetchedInformation(runner);
}

void CPlayerWnd::AcquireChoosingAgain() {
  if (!open_dialog_ && disc_loaded_) catalogue_->SetDiscString(disc_.table.disc_id, kChosenMatchField, "");
  Acquire();
}

void CPlayerWnd::StoreFetchedInformation(AcquisitionRunner* runner) {
  if (lookup_runner_ != runner) return;  // already stored (cancelled on exit)
  lookup_runner_ = nullptr;
  runner->disconnect(this);
  // The runner goes whatever happens below (not now: it is emitting).
  runner->deleteLater();
  if (open_dialog_ == runner || (lookup_window_ && open_dialog_ == lookup_window_)) open_dialog_ = nullptr;
  if (lookup_window_) lookup_window_->deleteLater();
  lookup_window_ = nullptr;
  const HRESULT result = runner->result();
  ShowLookupFailure(result, runner->errorText());
  const uint32_t id = runner->table().disc_id;
  if (result == cddb::kConnectionError) RememberOfflineLookup(runner->table());
  if (result == S_OK) ForgetOfflineLookup(id);
  if (result == S_OK && MayReplaceTitles(id)) {
    WriteFetchedRecord(*runner);
    ReloadTitles();
  }
  emit acquisitionFinished(result);
}

void CPlayerWnd::ShowLookupFailure(HRESULT result, const std::string& error_text) {
  PlayerMessage failure;
  failure.text = cddb::LookupResultMessage(result, error_text);
  if (failure.text.empty()) return;
  failure.icon = MessageIcon::kWarning;
  PlayerMessageBox(failure);
}

void CPlayerWnd::WriteFetchedRecord(const AcquisitionRunner& runner) {
  const DiscTable& table = runner.table();
  const cddb::LookupDisc& fetched = runner.fetched();
  const uint32_t id = table.disc_id;
  catalogue_->SetDiscString(id, "Artist", CutText(fetched.artist));
  catalogue_->SetDiscString(id, "Title", CutText(fetched.title));
  catalogue_->SetDiscString(id, "Category", CutText(fetched.category));
  catalogue_->SetDiscInt(id, "TrackCount", table.track_count);
  catalogue_->SetDiscInt(id, "1stTrackOffset", table.frame_offsets[0]);
  for (int i = 0; i < table.track_count; ++i) {
    const std::string title =
        static_cast<size_t>(i) < fetched.trackTitles.size() ? fetched.trackTitles[static_cast<size_t>(i)] : "";
    catalogue_->SetDiscString(id, Numbered("Track", i + 1), CutText(title));
    catalogue_->SetDiscInt(id, Numbered("Time", i + 1), TrackTimeField(table, i));
  }
  catalogue_->SetDiscInt(id, "Update", 1);
  catalogue_->SetDiscString(id, kChosenMatchField, runner.chosenMatch());
  if (!catalogue_->GetDiscString(id, kTitleSource, "").empty()) catalogue_->SetDiscString(id, kTitleSource, kFromCddb);
}

// ---- upgrade check ----

void CPlayerWnd::ScheduleUpgradeCheck() {
  const bool due = UpgradeCheckDue(GetRegistryInt(kGeneral, "AutoCheckUpgrade", 1),
                                   GetRegistryInt(kGeneral, "DaysBetweenChecks", 15),
                                   GetRegistryInt(kGeneral, "LastUpgradeCheck", 0), clock_->TimeOfDay());
  if (due && !GetRegistryString(kGeneral, kUpgradeFeedKey, kDefaultUpgradeFeed).empty()) QMetaObject::invokeMethod(this, [this] { Guarded([this] { RunUpgradeCheck(false); }); }, Qt::QueuedConnection);
}

HRESULT CPlayerWnd::RunUpgradeCheck(bool asked) {
  constexpr int kMsgNoBrowser = 57353;
  static const char in_this_program = 0;  // the engine is linked into the program
  const uint32_t own = own_version_ != 0
                           ? own_version_
                           : CFileVersionInfo(CFileVersionInfo::ModulePathOf(&in_this_program)).GetFileVersion();
  const std::string feed = GetRegistryString(kGeneral, kUpgradeFeedKey, kDefaultUpgradeFeed);
  if (feed.empty()) {
    if (asked) PlayerMessageBox(0, "No address is set for the release feed: enter it in \"Release feed address\" on the Miscellaneous page of Disc Options.");
    return cddb::kConnectionError;
  }
  AcquisitionRunner runner(LookupSettings(), DiscTable(), MakeUpgradeWorker(feed, own));
  const HRESULT result = RunLookupModally(&runner, presenter_, QStringLiteral("Checking for upgrade"));
  if (asked && result == kNoUpgrade) PlayerMessageBox(0, "No upgrade is available at this time");
  if (asked && result == kUpgradeAvailable) {
    PlayerMessage offer;
    offer.text = "Upgrade is available!\nGo to the download page now?";
    offer.buttons = MessageButtons::kYesNo;
    if (PlayerMessageBox(offer) == MessageAnswer::kYes) {
      const std::string page = GetRegistryString(kGeneral, kUpgradePageKey, kDefaultUpgradePage);
      if (page.empty() || !open_page_ || !open_page_(page)) {
        PlayerMessageBox(kMsgNoBrowser, "Tunebay was unable to start your Web browser application");
      }
    }
  }
  if (result != kUpgradeAvailable && result != kNoUpgrade) {
    ShowLookupFailure(result, runner.errorText());
  }
  if (result == kUpgradeAvailable || result == kNoUpgrade) {
    SetRegistryInt(kGeneral, "LastUpgradeCheck", static_cast<int>(clock_->TimeOfDay()));
  }
  return result;
}

// ---- lookups that wait for a connection ----

void CPlayerWnd::RememberOfflineLookup(const DiscTable& table) {
  std::vector<uint32_t> ids = ParsePendingIds(catalogue_->GetString("Internet", kPendingLookups, ""));
  if (std::find(ids.begin(), ids.end(), table.disc_id) == ids.end()) ids.push_back(table.disc_id);
  catalogue_->SetDiscString(table.disc_id, kPendingLookup, EncodePendingToc(table));
  catalogue_->SetString("Internet", kPendingLookups, FormatPendingIds(ids));
}

void CPlayerWnd::ForgetOfflineLookup(uint32_t id) {
  std::vector<uint32_t> ids = ParsePendingIds(catalogue_->GetString("Internet", kPendingLookups, ""));
  const auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return;
  ids.erase(found);
  catalogue_->SetString("Internet", kPendingLookups, FormatPendingIds(ids));
  catalogue_->SetDiscString(id, kPendingLookup, "");
}

void CPlayerWnd::RetryOfflineLookups() {
  // Quietly, and never beside a dialog or another retry.
  if (open_dialog_ || retry_runner_ || shut_down_) return;
  const std::vector<uint32_t> ids = ParsePendingIds(catalogue_->GetString("Internet", kPendingLookups, ""));
  if (ids.empty()) return;
  const uint32_t id = ids.front();
  const std::optional<DiscTable> table = DecodePendingToc(id, catalogue_->GetDiscString(id, kPendingLookup, ""));
  if (!table || catalogue_->GetDiscInt(id, "Update", 0) != 0) {
    ForgetOfflineLookup(id);  // unreadable, or titled meanwhile
    return;
  }
  auto* runner = new AcquisitionRunner(LookupSettings(), *table, fetch_, this);
  runner->SetChosenMatch(catalogue_->GetDiscString(id, kChosenMatchField, ""));
  retry_runner_ = runner;
  connect(runner, &AcquisitionRunner::finished, this,
          [this, runner] { Guarded([this, runner] { StoreRetriedLookup(runner); }); });
  runner->Start();
}

void CPlayerWnd::StoreRetriedLookup(AcquisitionRunner* runner) {
  runner->deleteLater();
  retry_runner_ = nullptr;
  const HRESULT result = runner->result();
  const uint32_t id = runner->table().disc_id;
  if (result == cddb::kConnectionError || result == E_ABORT) return;  // still offline: next round
  ForgetOfflineLookup(id);
  if (result != S_OK || catalogue_->GetDiscInt(id, "Update", 0) != 0) return;
  WriteFetchedRecord(*runner);
  if (disc_loaded_ && disc_.table.disc_id == id) {
    ReloadTitles();
    emit newDiscTip(state_ == kStatePlaying || state_ == kStatePaused ? CurrentTrackNumber(CurrentPosition()) - 1 : -1);
  }
  emit offlineLookupDone(id);
}

}  // namespace tunebay
