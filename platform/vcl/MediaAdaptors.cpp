// SPDX-License-Identifier: GPL-3.0-or-later
// The MPRIS2 methods and properties, each handed to the player's calls.
#include "MediaAdaptors.h"

#include "MediaControls.h"

#include <QFile>
#include <QUrl>

MediaRootAdaptor::MediaRootAdaptor(MediaControls& controls)
    : QDBusAbstractAdaptor(&controls), FControls(controls) {}

QString MediaRootAdaptor::Identity() const {
  return FControls.Identity();
}

QString MediaRootAdaptor::DesktopEntry() const {
  return FControls.DesktopEntry();
}

QStringList MediaRootAdaptor::MimeTypes() const {
  return {QStringLiteral("audio/mpeg"),      QStringLiteral("audio/x-wav"),
          QStringLiteral("audio/x-aiff"),    QStringLiteral("audio/flac"),
          QStringLiteral("audio/ogg"),       QStringLiteral("audio/x-vorbis+ogg"),
          QStringLiteral("audio/x-opus+ogg")};
}

void MediaRootAdaptor::Raise() {
  FControls.Calls().Raise();
}

void MediaRootAdaptor::Quit() {
  FControls.Calls().Quit();
}

MediaPlayerAdaptor::MediaPlayerAdaptor(MediaControls& controls)
    : QDBusAbstractAdaptor(&controls), FControls(controls) {}

QString MediaPlayerAdaptor::PlaybackStatus() const {
  return FControls.Calls().Status();
}

QVariantMap MediaPlayerAdaptor::Metadata() const {
  return FControls.Calls().Metadata();
}

qlonglong MediaPlayerAdaptor::Position() const {
  return FControls.Calls().PositionUs();
}

void MediaPlayerAdaptor::PlayPause() {
  FControls.Calls().PlayPause();
}

void MediaPlayerAdaptor::Play() {
  FControls.Calls().Play();
}

void MediaPlayerAdaptor::Pause() {
  FControls.Calls().Pause();
}

void MediaPlayerAdaptor::Stop() {
  FControls.Calls().Stop();
}

void MediaPlayerAdaptor::Seek(qlonglong offset) {
  FControls.Calls().SeekBy(offset);
}

void MediaPlayerAdaptor::SetPosition(const QDBusObjectPath& track, qlonglong position) {
  // A position for another track than the one playing is ignored, as MPRIS
  // asks: it was meant for what played before.
  const QVariant current = FControls.Calls().Metadata().value(QStringLiteral("mpris:trackid"));
  if (current.value<QDBusObjectPath>() == track && position >= 0)
    FControls.Calls().SeekTo(position);
}

void MediaPlayerAdaptor::OpenUri(const QString& uri) {
  // Only a local file: anything else is not opened (and is no path to
  // anything, so it reaches no file by accident).
  const QUrl url(uri);
  if (url.isLocalFile() && !url.toLocalFile().isEmpty())
    FControls.Calls().OpenFile(QFile::encodeName(url.toLocalFile()).toStdString());
}
