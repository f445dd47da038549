// SPDX-License-Identifier: GPL-3.0-or-later
// The window's player controls, on the audio library's channel calls.
#include "PlayerControls.h"

#include "DesktopId.h"
#include "FileDrop.h"
#include "KeyShortcut.h"
#include "MediaControls.h"
#include "Unit1.h"

#include <QAbstractEventDispatcher>
#include <QDBusObjectPath>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// The dialog's third choice: every format the audio library plays, told by
// the names such files usually have.
constexpr const char* kEveryFormat =
    "|Audio files|*.mp3;*.wav;*.aif;*.aiff;*.aifc;*.flac;*.ogg;*.oga;*.opus";

// The last part of the path, decoded from its bytes on disk: "/music/a.ogg" gives "a.ogg".
// ReadTags falls back on it for the title.
QString NameOf(const std::string& nameOnDisk) {
  return QFileInfo(QFile::decodeName(QByteArray::fromStdString(nameOnDisk))).fileName();
}

// "m:ss", or "h:mm:ss" from an hour on.
QString Clock(double seconds) {
  // Fractions are cut, not rounded (59.9 gives 0:59), and the -1 of an unknown position becomes
  // 0:00.
  const auto whole = static_cast<long long>(std::max(0.0, seconds));
  const auto two = [](long long n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  if (whole < 3600)
    return QStringLiteral("%1:%2").arg(whole / 60).arg(two(whole % 60));
  // For 3725 s: 3725 / 3600 = 1, 3725 / 60 % 60 = 2 and 3725 % 60 = 5, so "1:02:05".
  return QStringLiteral("%1:%2:%3").arg(whole / 3600).arg(two(whole / 60 % 60), two(whole % 60));
}

} // namespace

// Opens no stream: it takes over the one already in Stream, so the tags can be read at once. The
// media controls start before the closing SayWhatPlays, so that this first saying reaches them
// too.
PlayerControls::PlayerControls(TForm1& form) : QObject(&form), FForm(form) {
  AddKeyShortcut(form, "Space", [this] { PauseOrPlay(); });
  AddKeyShortcut(form, "Left", [this] { SeekBy(-kSeekSeconds); });
  AddKeyShortcut(form, "Right", [this] { SeekBy(kSeekSeconds); });
  AddKeyShortcut(form, "Shift+Left", [this] { SeekBy(-kLongSeekSeconds); });
  AddKeyShortcut(form, "Shift+Right", [this] { SeekBy(kLongSeekSeconds); });
  AddKeyShortcut(form, "Home", [this] { SeekTo(0.0); });
  AddKeyShortcut(form, "Ctrl+O", [this] { OpenAnother(); });
  AcceptFileDrops(form, [this](const std::string& nameOnDisk) { PlayFile(nameOnDisk); });
  // After the two choices the window was designed with, in their order.
  form.OpenDialog1->SetFilter(form.OpenDialog1->Filter() + QLatin1String(kEveryFormat));
  form.PaintBox1->setAccessibleName(QStringLiteral("Spectrum meter"));
  FFile = FileFromCommandLine.empty() ? form.OpenDialog1->FileNameOnDisk() : FileFromCommandLine;
  ReadTags(FFile);
  StartMediaControls();
  connect(QAbstractEventDispatcher::instance(thread()), &QAbstractEventDispatcher::aboutToBlock,
          this, [this] {
            // With the meter's 40 ms tick, the 500 ms pass at about every 13th wake-up; the others
            // cost only this check.
            if (FSinceSaid.hasExpired(kSayPositionMs))
              SayWhatPlays();
          });
  // Each SayWhatPlays starts it anew, so it fires only after 1000 ms without one; its own saying
  // then arms it again.
  FSayAlone.setSingleShot(true);
  connect(&FSayAlone, &QTimer::timeout, this, [this] { SayWhatPlays(); });
  SayWhatPlays();
}

// The desktop's calls run the same methods as the keys, so both keep the same state. Times cross
// this border in microseconds: a SeekBy of -5000000 arrives as -5.0 s.
void PlayerControls::StartMediaControls() {
  constexpr double kUs = 1e6;
  MediaPlayerCalls calls;
  calls.PlayPause = [this] { PauseOrPlay(); };
  calls.Play = [this] { Play(); };
  calls.Pause = [this] { Pause(); };
  calls.Stop = [this] { Stop(); };
  calls.Raise = [this] {
    FForm.show();
    FForm.raise();
    FForm.activateWindow();
  };
  calls.Quit = [this] { FForm.close(); };
  calls.SeekBy = [this](std::int64_t us) { SeekBy(static_cast<double>(us) / kUs); };
  calls.SeekTo = [this](std::int64_t us) { SeekTo(static_cast<double>(us) / kUs); };
  calls.OpenFile = [this](const std::string& name) { PlayFile(name); };
  calls.Status = [this] { return Status(); };
  // An unknown position is -1 s here and is given to the desktop as 0.
  calls.PositionUs = [this] {
    return static_cast<std::int64_t>(std::max(0.0, PositionSeconds()) * kUs);
  };
  calls.Metadata = [this] { return Metadata(); };
  FMedia = MediaControls::Start(FForm, QStringLiteral("spectrum"), QStringLiteral("Spectrum"),
                                QString::fromLatin1(kDesktopId), std::move(calls));
}

// Stop leaves the channel paused, so the library's state alone cannot tell stopped from paused;
// FStopped does. A channel that is playing is "Playing" whatever the flag says.
QString PlayerControls::Status() const {
  const DWORD active = BASS_ChannelIsActive(Stream);
  if (active == kActivePlaying)
    return QStringLiteral("Playing");
  return active == kActivePaused && !FStopped ? QStringLiteral("Paused")
                                              : QStringLiteral("Stopped");
}

QVariantMap PlayerControls::Metadata() const {
  QVariantMap metadata;
  metadata.insert(QStringLiteral("mpris:trackid"),
                  QVariant::fromValue(QDBusObjectPath(
                      QStringLiteral("/io/github/spectrum_meter/Spectrum/Track/%1").arg(FTrack))));
  if (!FFile.empty()) {
    const QString path = QFile::decodeName(QByteArray::fromStdString(FFile));
    // Made absolute, as a name from the command line may be relative to the program's working
    // directory.
    metadata.insert(QStringLiteral("xesam:url"),
                    QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString());
  }
  metadata.insert(QStringLiteral("xesam:title"), FTitle);
  if (!FArtist.isEmpty())
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{FArtist});
  if (!FAlbum.isEmpty())
    metadata.insert(QStringLiteral("xesam:album"), FAlbum);
  const double length = LengthSeconds();
  // An unknown length is negative and is left out rather than sent; 2.5 s goes out as 2500000.
  if (length >= 0)
    metadata.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(length * 1e6));
  return metadata;
}

// Pauses and rewinds instead of ending the channel, so that Play simply resumes it from position
// 0. The flag is set before SayWhatPlays tells the desktop of the change.
void PlayerControls::Stop() {
  if (BASS_ChannelIsActive(Stream) == kActivePlaying)
    BASS_ChannelPause(Stream);
  BASS_ChannelSetPosition(Stream, 0, kPositionBytes);
  FStopped = true;
  SayWhatPlays();
}

void PlayerControls::PauseOrPlay() {
  if (BASS_ChannelIsActive(Stream) == kActivePlaying)
    Pause();
  else
    Play();
}

void PlayerControls::Pause() {
  BASS_ChannelPause(Stream);
  SayWhatPlays();
}

void PlayerControls::Play() {
  // Cleared so that a later Pause is reported as "Paused", not "Stopped".
  FStopped = false;
  // Played out (or never started): from the start.
  BASS_ChannelPlay(Stream, BASS_ChannelIsActive(Stream) == kActiveStopped ? TRUE : FALSE);
  SayWhatPlays();
}

double PlayerControls::PositionSeconds() const {
  return BASS_ChannelBytes2Seconds(Stream, BASS_ChannelGetPosition(Stream, kPositionBytes));
}

double PlayerControls::LengthSeconds() const {
  return BASS_ChannelBytes2Seconds(Stream, BASS_ChannelGetLength(Stream, kPositionBytes));
}

void PlayerControls::SeekBy(double seconds) {
  const double now = PositionSeconds();
  // A negative position means unknown, and there is then nothing to count from. At 3 s, going back
  // 5 s asks for -2, which SeekTo raises to 0.
  if (now >= 0)
    SeekTo(now + seconds);
}

void PlayerControls::SeekTo(double seconds) {
  BASS_ChannelSetPosition(Stream, BASS_ChannelSeconds2Bytes(Stream, std::max(0.0, seconds)),
                          kPositionBytes);
  // Reports the place read back from the channel, not the one asked for.
  if (FMedia)
    FMedia->Seeked(static_cast<std::int64_t>(std::max(0.0, PositionSeconds()) * 1e6));
  SayWhatPlays();
}

void PlayerControls::OpenAnother() {
  if (FForm.OpenDialog1->Execute())
    PlayFile(FForm.OpenDialog1->FileNameOnDisk());
}

// Replaces the shared Stream, which every other method here reads, so the order matters: the new
// handle must be in place before ReadTags, and the name, tags and track number before SayWhatPlays
// publishes them. If the file cannot be opened, Stream is 0 and the window still names the file,
// without a clock.
void PlayerControls::PlayFile(const std::string& nameOnDisk) {
  BASS_StreamFree(Stream);
  Stream = BASS_StreamCreateFile(FALSE, nameOnDisk.c_str(), 0, 0, 0);
  BASS_StreamPlay(Stream, FALSE, 0);
  // The FFT request leaves the buffer as it was when it fails: from an
  // unplayable file the meter sinks to rest instead of holding the last
  // file's picture.
  std::fill(std::begin(FFTData), std::end(FFTData), 0.0f);
  FFile = nameOnDisk;
  ReadTags(nameOnDisk);
  // Goes up even when the same file is opened again, so the desktop sees a new track.
  ++FTrack;
  FStopped = false;
  SayWhatPlays();
}

// Reads from the open Stream, not from the named file; the name serves only as a title of last
// resort. A missing tag and one of blanks alone both come out empty.
void PlayerControls::ReadTags(const std::string& nameOnDisk) {
  const auto tag = [](DWORD which) {
    const char* text = BASS_ChannelGetTags(Stream, which);
    return text ? QString::fromUtf8(text).trimmed() : QString();
  };
  FTitle = tag(kTagTitle);
  if (FTitle.isEmpty())
    FTitle = NameOf(nameOnDisk);
  FArtist = tag(kTagArtist);
  FAlbum = tag(kTagAlbum);
}

// The one place that brings the tooltip, the accessible description and the desktop up to date;
// call it after any change of state. It restarts both clocks, so a saying caused by a key also
// puts off the next periodic one.
void PlayerControls::SayWhatPlays() {
  FSinceSaid.start();
  FSayAlone.start(2 * kSayPositionMs);
  QString text = FArtist.isEmpty() ? FTitle : FTitle + QStringLiteral(" \u2014 ") + FArtist;
  const double length = LengthSeconds();
  if (Stream != 0) {
    text += u'\n' + Clock(PositionSeconds());
    if (length >= 0)
      text += QStringLiteral(" / ") + Clock(length);
    if (BASS_ChannelIsActive(Stream) == kActivePaused)
      text += QStringLiteral(" (paused)");
  }
  // The text changes at most once per second of play, while this runs about twice as often; an
  // unchanged text is not set again. The desktop is told below in either case.
  if (FForm.toolTip() != text) {
    FForm.setToolTip(text);
    FForm.setAccessibleDescription(text);
  }
  if (FMedia)
    FMedia->Changed();
}
