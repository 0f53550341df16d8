#include "tunebay/mpris/player_adaptor.h"

#include "tunebay/mpris/mpris_service.h"

namespace tunebay::mpris {

PlayerAdaptor::PlayerAdaptor(MprisService* service) : QDBusAbstractAdaptor(service), service_(service) {
  connect(service, &MprisService::Seeked, this, [this](qint64 position) { emit Seeked(position); });
}

QString PlayerAdaptor::playbackStatus() const { return service_->snapshot().playback_status; }
QString PlayerAdaptor::loopStatus() const { return LoopStatusName(service_->snapshot().loop_playlist); }
void PlayerAdaptor::setLoopStatus(const QString& status) { service_->SetLoopStatus(status); }
bool PlayerAdaptor::shuffle() const { return service_->snapshot().shuffle; }
void PlayerAdaptor::setShuffle(bool on) { service_->SetShuffle(on); }
QVariantMap PlayerAdaptor::metadata() const { return service_->snapshot().metadata; }
double PlayerAdaptor::volume() const { return service_->snapshot().volume; }
void PlayerAdaptor::setVolume(double volume) { service_->SetVolume(volume); }
qlonglong PlayerAdaptor::position() const { return service_->PositionUs(); }
bool PlayerAdaptor::canGoNext() const { return service_->snapshot().can_go_next; }
bool PlayerAdaptor::canGoPrevious() const { return service_->snapshot().can_go_previous; }
bool PlayerAdaptor::canPlay() const { return service_->snapshot().can_play; }
bool PlayerAdaptor::canPause() const { return service_->snapshot().can_pause; }
bool PlayerAdaptor::canSeek() const { return service_->snapshot().can_seek; }

void PlayerAdaptor::Next() { service_->Next(); }
void PlayerAdaptor::Previous() { service_->Previous(); }
void PlayerAdaptor::Pause() { service_->Pause(); }
void PlayerAdaptor::PlayPause() { service_->PlayPause(); }
void PlayerAdaptor::Stop() { service_->Stop(); }
void PlayerAdaptor::Play() { service_->Play(); }
void PlayerAdaptor::Seek(qlonglong Offset) { service_->Seek(Offset); }
void PlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position) {
  service_->SetPosition(TrackId, Position);
}

void PlayerAdaptor::OpenUri(const QString& Uri, const QDBusMessage& message) {
  QString text;
  const QString error = service_->OpenUri(Uri, &text);
  if (error.isEmpty()) return;  // the ordinary empty reply
  message.setDelayedReply(true);
  service_->connection().send(message.createErrorReply(error, text));
}

}  // namespace tunebay::mpris
