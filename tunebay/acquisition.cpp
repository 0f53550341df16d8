#include "tunebay/acquisition.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tunelib/cddb/lookup_threads.h"

namespace tunebay {

namespace cddb = vantrel::cddb;

struct AcquisitionRunner::Shared {
  std::mutex mutex;
  AcquisitionRunner* owner = nullptr;  // guarded by mutex; null once cut
  std::atomic<bool> abort{false};
  cddb::MemorySettings settings;
  cddb::LookupContext context;
};

cddb::LookupDisc LookupDiscFromTable(const DiscTable& table) {
  cddb::LookupDisc disc;
  disc.discId = table.disc_id;
  disc.trackCount = table.track_count;
  for (size_t i = 0; i < disc.frameOffsets.size(); ++i) disc.frameOffsets[i] = table.frame_offsets[i];
  disc.discSeconds = table.disc_seconds;
  return disc;
}

AcquisitionRunner::AcquisitionRunner(const cddb::MemorySettings& settings, const DiscTable& table,
                                     FetchFunction fetch, QObject* parent)
    : QObject(parent),
      shared_(std::make_shared<Shared>()),
      fetch_(fetch ? std::move(fetch) : FetchFunction(cddb::FetchDiscInfo)),
      table_(table) {
  shared_->settings = settings;
  shared_->owner = this;
  shared_->context.disc = LookupDiscFromTable(table);
}

AcquisitionRunner::~AcquisitionRunner() {
  std::lock_guard lock(shared_->mutex);
  shared_->owner = nullptr;
  shared_->abort = true;
}

void AcquisitionRunner::SetChosenMatch(const std::string& key) { shared_->context.chosenMatch = key; }

int AcquisitionRunner::ChooseForWorker(const std::shared_ptr<Shared>& shared,
                                       const std::vector<cddb::MatchSummary>& offered) {
  // The answer travels back through its own block, which the worker keeps
  // alive: the runner may be gone by the time the person has chosen.
  struct Answer {
    std::mutex mutex;
    std::condition_variable given;
    bool done = false;
    int pick = -1;
  };
  auto answer = std::make_shared<Answer>();
  {
    std::lock_guard lock(shared->mutex);
    AcquisitionRunner* owner = shared->owner;
    if (!owner || shared->abort) return -1;
    QMetaObject::invokeMethod(
        owner,
        [owner, answer, offered] {
          // A copy: the run may end, and its runner go, while the person chooses.
          const MatchChooser chooser = owner->chooser_;
          const int pick = chooser(offered);
          std::lock_guard answer_lock(answer->mutex);
          answer->pick = pick;
          answer->done = true;
          answer->given.notify_all();
        },
        Qt::QueuedConnection);
  }
  std::unique_lock lock(answer->mutex);
  while (!answer->done) {
    if (shared->abort) return -1;
    answer->given.wait_for(lock, std::chrono::milliseconds(50));
  }
  return answer->pick;
}

void AcquisitionRunner::Start() {
  std::shared_ptr<Shared> shared = shared_;
  if (chooser_) {
    // Weak: the context lives inside the block it would otherwise keep alive.
    shared->context.chooseMatch = [weak = std::weak_ptr<Shared>(shared)](
                                      const std::vector<cddb::MatchSummary>& offered) {
      std::shared_ptr<Shared> alive = weak.lock();
      return alive ? ChooseForWorker(alive, offered) : -1;
    };
  }
  shared->context.settings = &shared->settings;
  shared->context.abort = &shared->abort;
  // Status texts and the result reach the runner as queued calls; a call
  // queued for a runner that is deleted before it runs is dropped by Qt.
  shared->context.setStatus = [raw = shared.get()](std::string_view text) {
    std::lock_guard lock(raw->mutex);
    if (AcquisitionRunner* owner = raw->owner) {
      const QString status = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
      QMetaObject::invokeMethod(owner, [owner, status] { owner->SetStatus(status); },
                                Qt::QueuedConnection);
    }
  };
  cddb::StartLookupThread([shared, fetch = fetch_] {
    const HRESULT hr = fetch(&shared->context);
    std::lock_guard lock(shared->mutex);
    AcquisitionRunner* owner = shared->owner;
    if (!owner || shared->abort) return;
    QMetaObject::invokeMethod(
        owner,
        [owner, hr, text = shared->context.errorText, disc = shared->context.disc,
         chosen = shared->context.chosenMatch] { owner->WorkerDone(hr, text, disc, chosen); },
        Qt::QueuedConnection);
  });
}

void AcquisitionRunner::Cancel() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->abort = true;
    shared_->owner = nullptr;
  }
  if (done_) return;
  done_ = true;
  result_ = E_ABORT;
  QMetaObject::invokeMethod(this, &AcquisitionRunner::finished, Qt::QueuedConnection);
}

HRESULT RunLookupModally(AcquisitionRunner* runner, LookupPresenter* presenter,
                         const QString& caption) {
  if (presenter) return presenter->RunModal(runner, caption);
  QEventLoop loop;
  QObject::connect(runner, &AcquisitionRunner::finished, &loop, &QEventLoop::quit);
  runner->Start();
  loop.exec();
  return runner->result();
}

void AcquisitionRunner::SetStatus(const QString& text) {
  status_ = text;
  emit statusChanged(text);
}

void AcquisitionRunner::WorkerDone(HRESULT result, const std::string& error_text,
                                   const cddb::LookupDisc& disc, const std::string& chosen_match) {
  if (done_) return;
  done_ = true;
  result_ = result;
  error_text_ = error_text;
  fetched_ = disc;
  chosen_match_ = chosen_match;
  emit finished();
}

}  // namespace tunebay
