// One lookup of the disc in the drive, run without a window: the fetch works
// in a worker thread on a copy of the disc table and a snapshot of the
// settings it needs, and the result comes back on the thread that made the
// runner (the engine's) as the finished() signal. The connection status
// dialog takes this object's place once it exists; until then this is the
// player's open dialog while the lookup runs.
//
// The worker shares only a reference-counted block with the runner. Deleting
// the runner (or cancelling it) sets the block's abort flag and cuts the
// link; the worker then returns without touching anything of the runner's,
// whenever it comes back from the network.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/hresult.h"
#include "tunelib/cddb/cddb_settings.h"
#include "tunelib/cddb/lookup.h"
#include "tunelib/discid/disc_table.h"

namespace tunebay {

using FetchFunction = std::function<HRESULT(vantrel::cddb::LookupContext*)>;
// Asks a person which of several matches to read (on the runner's thread):
// the index, or -1 to cancel.
using MatchChooser = std::function<int(const std::vector<vantrel::cddb::MatchSummary>&)>;

class AcquisitionRunner : public QObject {
  Q_OBJECT

 public:
  // fetch: the worker (FetchDiscInfo when empty).
  AcquisitionRunner(const vantrel::cddb::MemorySettings& settings, const DiscTable& table,
                    FetchFunction fetch = {}, QObject* parent = nullptr);
  ~AcquisitionRunner() override;

  // Before Start: who chooses among several matches (none: the first is
  // taken), and the match chosen for this disc before.
  void SetChooser(MatchChooser chooser) { chooser_ = std::move(chooser); }
  void SetChosenMatch(const std::string& key);

  void Start();
  // Stops waiting for the worker: the result becomes E_ABORT and finished()
  // follows from the event loop.
  void Cancel();

  // Valid after finished().
  HRESULT result() const { return result_; }
  const std::string& errorText() const { return error_text_; }
  // The disc table as it was when the lookup began, and the fetched texts.
  const DiscTable& table() const { return table_; }
  const vantrel::cddb::LookupDisc& fetched() const { return fetched_; }
  const QString& status() const { return status_; }
  // The match read ("category discid"), after a successful run.
  const std::string& chosenMatch() const { return chosen_match_; }

 signals:
  void statusChanged(const QString& text);
  void finished();

 private:
  struct Shared;
  void WorkerDone(HRESULT result, const std::string& error_text,
                  const vantrel::cddb::LookupDisc& disc, const std::string& chosen_match);
  // Runs the chooser on this object's thread for the worker; -1 when the
  // run was cancelled or cut loose meanwhile.
  static int ChooseForWorker(const std::shared_ptr<Shared>& shared,
                             const std::vector<vantrel::cddb::MatchSummary>& offered);
  void SetStatus(const QString& text);

  std::shared_ptr<Shared> shared_;
  FetchFunction fetch_;
  MatchChooser chooser_;
  std::string chosen_match_;
  DiscTable table_;
  vantrel::cddb::LookupDisc fetched_;
  HRESULT result_ = E_ABORT;
  std::string error_text_;
  QString status_;
  bool done_ = false;
};

// How a run is shown to a person: the connection status dialog once the
// windows exist. The engine hands every run it starts (disc lookup,
// server-list update, upgrade check) to the one presenter it was given; with
// none (no display) runs go on unseen.
class LookupPresenter {
 public:
  virtual ~LookupPresenter() = default;
  // Shows a started run in a modeless window; the returned object is the
  // player's open dialog until the run's finished() (nullptr: not shown).
  virtual QObject* ShowModeless(AcquisitionRunner* runner, const QString& caption) = 0;
  // Starts the run and waits, showing it modally, until it finished or was
  // cancelled; returns its result.
  virtual HRESULT RunModal(AcquisitionRunner* runner, const QString& caption) = 0;
  // Lets the person choose one of several matches: its index, -1 to cancel.
  virtual int ChooseMatch(const std::vector<vantrel::cddb::MatchSummary>& offered) = 0;
};

// Runs modally through the presenter, or without one in a local event loop.
HRESULT RunLookupModally(AcquisitionRunner* runner, LookupPresenter* presenter,
                         const QString& caption);

// The lookup's copy of a disc table.
vantrel::cddb::LookupDisc LookupDiscFromTable(const DiscTable& table);

}  // namespace tunebay
