// SPDX-License-Identifier: GPL-3.0-or-later
// The two MPRIS2 interfaces on the bus, as Qt D-Bus adaptors of a
// MediaControls object: org.mpris.MediaPlayer2 and its .Player.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

// Presents a MediaControls object to the bus through two Qt adaptors, one for the application and
// one for the player. Properties are read and slots called by Qt's D-Bus module, and the answers
// come either from fixed inline values or from the calls that MediaControls holds. The adaptors
// keep no player state of their own, only a reference to their parent.
class MediaControls;

class MediaRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ Yes)
  Q_PROPERTY(bool CanRaise READ Yes)
  Q_PROPERTY(bool HasTrackList READ No)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ UriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ MimeTypes)

public:
  explicit MediaRootAdaptor(MediaControls& controls);
  bool Yes() const { return true; }
  bool No() const { return false; }
  QString Identity() const;
  QString DesktopEntry() const;
  QStringList UriSchemes() const { return {QStringLiteral("file")}; }
  QStringList MimeTypes() const;

public slots:
  void Raise();
  void Quit();

private:
  // Refers to the parent object, which deletes its adaptors, so it stays valid while the adaptor
  // lives.
  MediaControls& FControls;
};

class MediaPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ One)
  Q_PROPERTY(double MinimumRate READ One)
  Q_PROPERTY(double MaximumRate READ One)
  Q_PROPERTY(double Volume READ One)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ No)
  Q_PROPERTY(bool CanGoPrevious READ No)
  Q_PROPERTY(bool CanPlay READ Yes)
  Q_PROPERTY(bool CanPause READ Yes)
  Q_PROPERTY(bool CanSeek READ Yes)
  Q_PROPERTY(bool CanControl READ Yes)

public:
  explicit MediaPlayerAdaptor(MediaControls& controls);
  bool Yes() const { return true; }
  bool No() const { return false; }
  // Serves rate, its limits and volume alike: with minimum and maximum both 1.0, clients see a
  // fixed speed.
  double One() const { return 1.0; }
  QString PlaybackStatus() const;
  QVariantMap Metadata() const;
  qlonglong Position() const;

public slots:
  // Empty to match CanGoNext and CanGoPrevious, which answer false. The slots exist because the
  // interface has these methods.
  void Next() {}
  void Previous() {}
  void PlayPause();
  void Play();
  void Pause();
  void Stop();
  void Seek(qlonglong offset);
  void SetPosition(const QDBusObjectPath& track, qlonglong position);
  void OpenUri(const QString& uri);

signals:
  // Declared so that the interface includes it. MediaControls::Seeked builds and sends the bus
  // message itself instead of emitting this.
  void Seeked(qlonglong position);

private:
  MediaControls& FControls;
};
