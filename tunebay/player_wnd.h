// CPlayerWnd: the player engine. It owns the process's CD audio device
// (through the CD functions), polls the drive once a second, recognises each
// new audio disc, loads its titles and preferences from the catalogue, builds
// the play order and plays it as runs of consecutive tracks, and applies the
// recall and exit rules. It has no window: the tray and the menus (and other
// programs, through the instance socket) call its operations, and it reports
// back through signals.
//
// Everything runs on the thread that made it. Completion notices of the
// device arrive on that thread through a socket notifier on the notice
// queue. Catalogue failures surface as CFatalException from the operations;
// the entry points driven by the event loop (poll timer, notices, requests)
// catch it and end the program in order (fatalEnd, then quitRequested).
#pragma once

#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "platform/cdaudio/notice_queue.h"
#include "tunebay/acquisition.h"
#include "tunebay/catalogue_access.h"
#include "tunebay/play_order.h"
#include "tunebay/player_clock.h"
#include "tunelib/discid/disc_table.h"

namespace tunebay {

enum PlayerState { kStateNotReady = 0, kStateIdle = 1, kStatePlaying = 2, kStatePaused = 3 };

// Answers of a play request from another instance.
inline constexpr int kPlayRequestDone = 0;
inline constexpr int kPlayRequestNoDisc = -1;
inline constexpr int kPlayRequestNotInOrder = -3;
inline constexpr int kPlayRequestOtherDrive = -6;

// Message numbers of requests from other programs.
inline constexpr uint32_t kMessageStateQuery = 1;
inline constexpr uint32_t kMessagePlayRequest = 1083;
inline constexpr uint32_t kMessageRemoteControl = 2993;

// Remote-control codes.
enum RemoteCode {
  kRemoteMenu = 0,
  kRemotePrevious = 1,
  kRemoteNext = 2,
  kRemoteStopEjectLoad = 3,
  kRemotePlayPause = 4,
  kRemoteOptions = 5,
};

inline constexpr uint32_t kNoDiscNotCounting = 0x7FFFFFFF;
inline constexpr int kPollIntervalMs = 1000;
// Disc field: the server's match read for the disc ("category discid"), so
// that a disc with several matches asks only once.
inline constexpr const char* kChosenMatchField = "CDDBMatch";
inline constexpr int kOfflineRetryMs = 2 * 60 * 1000;
inline constexpr int kTextCapacity = 79;  // characters of a title kept

// The disc in the drive: its table and its texts.
struct PlayerDisc {
  DiscTable table;
  std::string artist;
  std::string title;
  std::string category;
  std::string track_titles[100];
};

class CPlayerWnd : public QObject {
  Q_OBJECT

 public:
  // drive: the command line's drive (-1: choose); requested_track: index
  // from 0 to play at start, -1 none. catalogue and clock must outlive it.
  CPlayerWnd(CatalogueAccess* catalogue, PlayerClock* clock, int drive = -1,
             int requested_track = -1, QObject* parent = nullptr);
  ~CPlayerWnd() override;  // runs Shutdown

  // Engine start-up: drive, device, settings, first poll, requested track,
  // poll timer. false when the program must end (the message was shown).
  bool Start();
  void Shutdown();

  // Operations.
  void Poll();
  void TimedPoll();  // the poll timer's work: poll, then the no-disc exit rule
  void PlayTrack(int track_number);
  void PlayFrom(uint32_t tmsf);
  void SetRange(int order_index);
  void PlayPlayListEntry(int k);
  void Stop();
  void PauseResume();
  void Next();
  void Previous();
  void SkipForwards();
  void SkipBackwards();
  void Eject();
  void Load();
  int PlayRequest(int drive, int track);
  int RemoteControl(int code, int point);
  // A request of another program (play request 1083, remote control 2993,
  // state query 1). drive_path, when given, names the requested drive by its
  // device or image instead of its number. A catalogue failure ends the
  // program as in the event loop; the answer is then -1.
  int HandleMessage(uint32_t message, int first, int second, const std::string& drive_path);
  void PlayDone(uint32_t code);
  void RebuildOrder();
  void ToggleContinuous();
  void ToggleRandom();
  void ReloadTitles();
  void ReloadReleaseSetting();
  void ReloadExitSetting();
  // Starts a lookup of the loaded disc (command or automatic), unless a
  // dialog is open, which is raised instead.
  void Acquire();
  // The same, forgetting the match chosen for the disc before, so that a
  // server's several matches are offered again (the titles page).
  void AcquireChoosingAgain();
  // Runs the oldest lookup that failed for want of a connection again,
  // without a dialog or a message (the retry timer's work).
  void RetryOfflineLookups();
  // Posts an automatic upgrade check when one is due (the program calls it
  // once the engine has started).
  void ScheduleUpgradeCheck();
  // The check itself, in the connection window shown modally; asked: the
  // person asked for it ("Check Now"), so its outcome is announced.
  // Returns the check's result.
  HRESULT RunUpgradeCheck(bool asked);
  // What the check compares with (default: this program's file version) and
  // how the download page is opened (false: the browser did not start).
  void setOwnVersion(uint32_t version) { own_version_ = version; }
  void setOpenPage(std::function<bool(const std::string&)> open) { open_page_ = std::move(open); }
  // How often the retry timer runs (tests make it short).
  void setOfflineRetryInterval(int ms) { retry_timer_.setInterval(ms); }
  // Jumps to an offset (frames from the track's start, kept inside the
  // track) in the current track; a paused disc stays paused there. Playing
  // or paused only.
  void JumpInTrack(int offset_frames);
  // The player's own stream volume, per channel 0..65535 (not stored).
  void SetVolume(int left, int right);
  int volumeLeft() const;
  int volumeRight() const;
  // The Disc Options sheet is asked for (from the event loop, so that the
  // caller's answer goes out first).
  void RequestOptions();
  // Whether anything answers that request (the sheet is connected).
  bool OptionsAnswered() const { return isSignalConnected(QMetaMethod::fromSignal(&CPlayerWnd::optionsRequested)); }
  // The Exit command: ends the program, unless a dialog is open, which is
  // raised instead; a running lookup is cancelled.
  void Exit();
  // Whether the open dialog is the lookup of the disc in the drive.
  bool lookupOpen() const { return lookup_runner_ && open_dialog_; }
  // Ends the running lookup as cancelled, its window with it.
  void CancelLookup();
  // Runs work as the event loop's entry points run theirs: a catalogue
  // failure ends the program.
  void RunGuarded(const std::function<void()>& work) { Guarded(work); }
  // A command of another program: guarded, then a poll, so that the state
  // reports the command's effect at once.
  void RunCommand(const std::function<void()>& command);

  // Where the disc stands: the device's position while playing, the paused
  // position while paused, 0 otherwise (TMSF).
  uint32_t CurrentPosition();
  // The track a position is in, the current one (playing or paused), or
  // while idle the first of the play order; 0 when there is none.
  int CurrentTrackNumber(uint32_t position) const;

  // The one dialog the player may have open (deleted at shutdown).
  QObject* openDialog() const { return open_dialog_; }
  void setOpenDialog(QObject* dialog) { open_dialog_ = dialog; }
  // Whether any window holds the application modal (a message, the About
  // box), told by whoever shows windows; such a window counts as the open
  // dialog for Exit and Acquire.
  void setModalProbe(std::function<bool()> probe) { modal_probe_ = std::move(probe); }
  bool dialogOpen() const { return open_dialog_ || (modal_probe_ && modal_probe_()); }
  // Who shows lookup runs (the connection status dialog); not owned.
  void setLookupPresenter(LookupPresenter* presenter) { presenter_ = presenter; }
  LookupPresenter* lookupPresenter() const { return presenter_; }
  // The lookup's worker (tests put a stand-in for the network here).
  void setFetchFunction(FetchFunction fetch) { fetch_ = std::move(fetch); }
  const FetchFunction& fetchFunction() const { return fetch_; }
  // The copy of the Internet settings a lookup's worker gets.
  vantrel::cddb::MemorySettings LookupSettings();

  // Engine fields, read by the tray and the tests.
  int state() const { return state_; }
  int drive() const { return drive_; }
  bool discLoaded() const { return disc_loaded_; }
  bool hasDataTrack() const { return has_data_track_; }
  bool deviceOpen() const { return device_open_; }
  bool hoverBlocked() const { return hover_blocked_; }
  bool engineStarted() const { return engine_started_; }
  uint32_t pausedPosition() const { return paused_position_; }
  uint32_t lastPosition() const { return last_position_; }
  uint32_t rangeEnd() const { return range_end_; }
  int nextOrderPosition() const { return next_order_position_; }
  uint32_t noDiscSince() const { return no_disc_since_; }
  int lastAnnouncedTrack() const { return last_announced_track_; }
  const PlayerDisc& disc() const { return disc_; }
  // Goes up whenever the disc table, its texts or the play order change, so
  // that a view can tell when it must redo what it shows of them.
  uint64_t discRevision() const { return disc_revision_; }
  const int* playList() const { return play_list_; }
  int playListCount() const { return play_list_count_; }
  const int* playOrder() const { return play_order_; }
  int playOrderCount() const { return play_order_count_; }
  // Value in force of a per-disc preference of section General.
  int Preference(const std::string& key, int fallback);
  // The disc record's value of a per-disc preference, the general value as
  // its default, whether or not the disc counts as loaded yet.
  int DiscPreference(const std::string& key, int fallback);

 signals:
  void stateChanged(int state);
  // The tray icon and tooltip may have changed (after every poll).
  void refreshRequested();
  // A disc arrived: the new-disc tip, or the new-track tip when the tray
  // does not show the former; track is the current track (-1 when idle).
  void newDiscTip(int track);
  void newTrackTip(int track);
  // The open dialog should come to the top.
  void raiseDialogRequested();
  // Remote control: open the tray menu at a screen point; open the options.
  void menuRequested(int x, int y);
  void optionsRequested();
  // A catalogue failure ends the program: remove the tray icon.
  void fatalEnd();
  // End the program (the message loop's quit).
  void quitRequested();
  // Shutdown begins: the tray destroys its hover tip and menu shape.
  void shuttingDown();
  // A lookup began (the open dialog is the runner).
  void acquisitionStarted();
  void acquisitionFinished(HRESULT result);
  // A remembered lookup found the disc's titles and stored them.
  void offlineLookupDone(uint32_t disc_id);
  // A completion notice was handled.
  void noticeHandled(uint32_t code);
  // The disc jumped inside a track (skip, or a jump to a position).
  void jumped();
  void volumeChanged();
  // Continuous or random play was toggled.
  void playPreferencesChanged();

 public slots:
  // Drains the device's notice queue (the socket notifier's slot).
  void DeliverNotices();

 private:
  bool EnsureDeviceOpen();
  bool ChooseDrive();
  void ReadSettings();
  void SetState(int state);
  bool Recognise();
  void LoadTitles();
  // A disc without a record takes its titles from its CD-Text, marked as
  // the disc's own; true when it did.
  bool FillFromDiscText();
  // Whether a lookup result may replace the record's titles: always, unless
  // they came from the disc and the person changed them since (then asked).
  bool MayReplaceTitles(uint32_t id);
  void BuildPlayOrder();
  void ReadContinuousPlay();
  void DiscArrived();
  void RecordDepartedDisc(int old_state, uint32_t old_disc);
  void AnnounceTracks(int old_state, uint32_t position);
  void NoDiscExit();
  // A lookup's failure as a warning; nothing for success or Cancel.
  void ShowLookupFailure(HRESULT result, const std::string& error_text);
  void RequestQuit();
  void StoreFetchedInformation(AcquisitionRunner* runner);
  void WriteFetchedRecord(const AcquisitionRunner& runner);
  void RememberOfflineLookup(const DiscTable& table);
  void ForgetOfflineLookup(uint32_t disc_id);
  void StoreRetriedLookup(AcquisitionRunner* runner);
  int CurrentTrackForSkip(uint32_t* position, bool* ok);
  void PlayOrderEntry(int order_index);
  // Tells the user why playing did not start or broke off.
  void ReportPlayFailure(HRESULT cause);
  // Runs an event-loop entry point; a catalogue failure ends the program.
  void Guarded(const std::function<void()>& work);

  CatalogueAccess* catalogue_;
  PlayerClock* clock_;
  vantrel::cdaudio::NoticeQueue notices_;
  std::unique_ptr<QSocketNotifier> notice_notifier_;
  QTimer poll_timer_;
  QTimer retry_timer_;
  QPointer<AcquisitionRunner> retry_runner_;
  FetchFunction fetch_;
  LookupPresenter* presenter_ = nullptr;
  uint32_t own_version_ = 0;  // 0: read from the program file
  std::function<bool(const std::string&)> open_page_;
  QPointer<AcquisitionRunner> lookup_runner_;  // the running lookup of the disc
  QPointer<QObject> lookup_window_;  // the presenter's window of the running lookup

  bool hover_blocked_ = false;
  uint32_t no_disc_since_ = kNoDiscNotCounting;
  int last_announced_track_ = -1;
  bool engine_started_ = false;
  bool shut_down_ = false;
  bool quitting_ = false;
  QPointer<QObject> open_dialog_;
  std::function<bool()> modal_probe_;
  bool exit_no_disc_ = false;
  int exit_delay_ = 60;
  int state_ = kStateNotReady;
  bool has_data_track_ = false;
  uint32_t paused_position_ = kNoPosition;
  uint32_t last_position_ = 0;
  bool disc_loaded_ = false;
  bool release_device_ = false;
  bool device_open_ = false;
  PlayerDisc disc_;
  int play_list_[kMaxPlayList] = {};
  int play_order_[kMaxPlayList] = {};
  int play_list_count_ = 0;
  int play_order_count_ = 0;
  uint32_t range_end_ = kNoPosition;
  int next_order_position_ = -1;
  uint64_t disc_revision_ = 0;
  int drive_;
  int requested_track_;
  std::set<HRESULT> reported_play_failures_;  // since a range last played to its end
  // "ContinuousPlay" in force, read with the order, when toggled and when the
  // play preferences change: an order going round, however quickly its
  // ranges end, reads nothing from the catalogue.
  bool continuous_play_ = false;
};

}  // namespace tunebay
