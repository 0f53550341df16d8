// org.mpris.MediaPlayer2: who the player is, Raise (the Disc Options sheet,
// or the dialog already open) and Quit (the Exit command; with a dialog
// open, that dialog comes to the front instead).
#pragma once

#include <QDBusAbstractAdaptor>
#include <QStringList>

namespace tunebay::mpris {

class MprisService;

class RootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ canQuit)
  Q_PROPERTY(bool CanRaise READ canRaise)
  Q_PROPERTY(bool HasTrackList READ hasTrackList)
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(QString DesktopEntry READ desktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)

 public:
  explicit RootAdaptor(MprisService* service);

  bool canQuit() const { return true; }
  bool canRaise() const;
  bool hasTrackList() const { return false; }
  QString identity() const { return QStringLiteral("Tunebay"); }
  QString desktopEntry() const { return QStringLiteral("tunebay"); }
  QStringList supportedUriSchemes() const { return {QStringLiteral("cdda"), QStringLiteral("file")}; }
  QStringList supportedMimeTypes() const;

 public slots:
  void Raise();
  void Quit();

 private:
  MprisService* service_;
};

}  // namespace tunebay::mpris
