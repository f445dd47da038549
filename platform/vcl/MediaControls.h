// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's media controls for a player window: MPRIS2 on the session
// bus (the media keys, the panel's player, playerctl), through Qt's D-Bus
// module on the GUI thread's event loop. The bus name is
// org.mpris.MediaPlayer2.<name>, or .<name>.instance<pid> when another
// player of the same name holds it; it goes when the event loop ends.
//
// Where there is no session bus (none named nor at its usual place, as
// HaveSessionBus in SessionBus.h decides: a plain terminal, a minimal
// machine) nothing is started, and no bus is ever launched for us; one line
// says the media controls are off.
#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// What the controls ask of the player; every call on the GUI thread.
struct MediaPlayerCalls {
  std::function<void()> PlayPause, Play, Pause, Stop, Raise, Quit;
  std::function<void(std::int64_t offsetUs)> SeekBy;
  std::function<void(std::int64_t positionUs)> SeekTo;
  std::function<void(const std::string& nameOnDisk)> OpenFile;
  std::function<QString()> Status;          // "Playing", "Paused" or "Stopped"
  std::function<std::int64_t()> PositionUs; // the place heard now
  std::function<QVariantMap()> Metadata;    // MPRIS's keys: xesam:title ...
};

class MediaControls : public QObject {
public:
  // Null when there is no session bus or it refuses us, after one line on
  // standard error. identity is what the desktop shows; desktopEntry the
  // launcher's id without ".desktop".
  static MediaControls* Start(QObject& owner, const QString& name, const QString& identity,
                              const QString& desktopEntry, MediaPlayerCalls calls);
  ~MediaControls() override;

  // The player's state may have changed: tells the desktop what did.
  void Changed();
  // The player jumped to a new place, µs.
  void Seeked(std::int64_t positionUs);

  const MediaPlayerCalls& Calls() const { return FCalls; }
  const QString& Identity() const { return FIdentity; }
  const QString& DesktopEntry() const { return FDesktopEntry; }

private:
  MediaControls(QObject& owner, MediaPlayerCalls calls, QString identity, QString desktopEntry);
  void Release();
  void Tell(const QString& interface, const QVariantMap& changed);

  MediaPlayerCalls FCalls;
  QString FIdentity;
  QString FDesktopEntry;
  QString FService; // the bus name held; empty once released
  QString FLastStatus;
  QVariantMap FLastMetadata;
};
