// SPDX-License-Identifier: GPL-3.0-or-later
// The MPRIS2 service: its bus name, its object, and the signals that tell
// the desktop what changed.
#include "MediaControls.h"

#include "MediaAdaptors.h"
#include "ProgramIdentity.h"
#include "SessionBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>

#include <unistd.h>

namespace {

// Puts a player on the session bus and tells the desktop about its changes. Start registers the
// object, then claims a bus name, and returns the controls only when both succeed; a failure is
// reported and undone. FService holds the claimed name and also marks the service as running: once
// Release clears it, Tell and Seeked send nothing. Changed sends only what differs from the last
// values it kept.
const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");

void SayOff(const QString& why) {
  SayFailure("media controls are off: " + why.toStdString());
}

} // namespace

MediaControls::MediaControls(QObject& owner, MediaPlayerCalls calls, QString identity,
                             QString desktopEntry)
    : QObject(&owner), FCalls(std::move(calls)), FIdentity(std::move(identity)),
      FDesktopEntry(std::move(desktopEntry)) {}

MediaControls* MediaControls::Start(QObject& owner, const QString& name, const QString& identity,
                                    const QString& desktopEntry, MediaPlayerCalls calls) {
  // Where there is none, the bus library would try to launch a bus of its
  // own (dbus-launch, through X11): never for us (SessionBus.h).
  if (!HaveSessionBus()) {
    SayOff(QStringLiteral("no session bus"));
    return nullptr;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    SayOff(QStringLiteral("cannot reach the session bus: ") + bus.lastError().message());
    return nullptr;
  }
  auto* controls = new MediaControls(owner, std::move(calls), identity, desktopEntry);
  // Both adaptors become children of controls, which deletes them. registerObject exports adaptors
  // by default, so they are what clients reach at the path.
  new MediaRootAdaptor(*controls);
  new MediaPlayerAdaptor(*controls);
  if (!bus.registerObject(kObjectPath, controls)) {
    SayOff(QStringLiteral("cannot offer them on the session bus: ") + bus.lastError().message());
    delete controls;
    return nullptr;
  }
  const QString service = QStringLiteral("org.mpris.MediaPlayer2.") + name;
  const QString instance = service + QStringLiteral(".instance%1").arg(getpid());
  // Tries the plain name first, then the one with the process id: for name "spectrum" and pid
  // 4321, the second ends in "spectrum.instance4321". DontQueueService makes a taken name fail at
  // once instead of waiting for it. The object is registered already, so whoever sees the name
  // finds it there.
  for (const QString& candidate : {service, instance}) {
    const auto reply =
        bus.interface()->registerService(candidate, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (reply.isValid() && reply.value() == QDBusConnectionInterface::ServiceRegistered) {
      controls->FService = candidate;
      break;
    }
  }
  if (controls->FService.isEmpty()) {
    SayOff(QStringLiteral("the session bus refused the name ") + instance);
    // Needed here because FService is still empty, so the destructor's Release returns without
    // unregistering the path.
    bus.unregisterObject(kObjectPath);
    delete controls;
    return nullptr;
  }
  // The name goes with the window, not at the process's very end.
  connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, controls,
          [controls] { controls->Release(); });
  // The starting point for Changed, so that its first call reports only what differs from now.
  controls->FLastStatus = controls->FCalls.Status();
  controls->FLastMetadata = controls->FCalls.Metadata();
  return controls;
}

MediaControls::~MediaControls() {
  Release();
}

// Runs at aboutToQuit and again from the destructor; the empty name makes the second run do
// nothing.
void MediaControls::Release() {
  if (FService.isEmpty())
    return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterObject(kObjectPath);
  bus.unregisterService(FService);
  FService.clear();
}

void MediaControls::Tell(const QString& interface, const QVariantMap& changed) {
  if (FService.isEmpty())
    return;
  QDBusMessage signal =
      QDBusMessage::createSignal(kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                 QStringLiteral("PropertiesChanged"));
  // The last argument lists properties whose value is left out. It is empty because the new values
  // are sent along.
  signal << interface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

void MediaControls::Changed() {
  QVariantMap changed;
  const QString status = FCalls.Status();
  if (status != FLastStatus)
    changed.insert(QStringLiteral("PlaybackStatus"), FLastStatus = status);
  const QVariantMap metadata = FCalls.Metadata();
  if (metadata != FLastMetadata)
    changed.insert(QStringLiteral("Metadata"), FLastMetadata = metadata);
  if (!changed.isEmpty())
    Tell(QStringLiteral("org.mpris.MediaPlayer2.Player"), changed);
}

// Changed does not look at the position, so a jump has to be announced through this call.
void MediaControls::Seeked(std::int64_t positionUs) {
  if (FService.isEmpty())
    return;
  QDBusMessage signal = QDBusMessage::createSignal(
      kObjectPath, QStringLiteral("org.mpris.MediaPlayer2.Player"), QStringLiteral("Seeked"));
  // The cast fixes the type Qt sends as a 64-bit D-Bus integer; std::int64_t can be a plain long,
  // which is a different type to QVariant.
  signal << static_cast<qlonglong>(positionUs);
  QDBusConnection::sessionBus().send(signal);
}
