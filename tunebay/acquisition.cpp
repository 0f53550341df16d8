#include "tunebay/acquisition.h"

#include <QEventLoop>
#include <QMetaObject>

#include <atomic>
#include <mutex>
#include <thread>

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

void AcquisitionRunner::Start() {
  std::shared_ptr<Shared> shared = shared_;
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
  std::thread([shared, fetch = fetch_] {
    const HRESULT hr = fetch(&shared->context);
    std::lock_guard lock(shared->mutex);
    AcquisitionRunner* owner = shared->owner;
    if (!owner || shared->abort) return;
    QMetaObject::invokeMethod(
        owner,
        [owner, hr, text = shared->context.errorText, disc = shared->context.disc] {
          owner->WorkerDone(hr, text, disc);
        },
        Qt::QueuedConnection);
  }).detach();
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
                                   const cddb::LookupDisc& disc) {
  if (done_) return;
  done_ = true;
  result_ = result;
  error_text_ = error_text;
  fetched_ = disc;
  emit finished();
}

}  // namespace tunebay
