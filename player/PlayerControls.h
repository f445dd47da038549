// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window does as a player, beside what it was designed with:
// its keys (Space pauses and plays on, Left and Right seek 5 s, with Shift
// 30 s, Home goes to the start, Ctrl+O plays another file), a file dropped
// on it, and what is playing said in its tooltip and accessible
// description. The meter itself is left to the window's tick: it follows
// what is heard, so it sinks to rest while paused. The same controls answer
// the desktop's media controls (MediaControls), where there is a session bus.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantMap>

#include <string>

class MediaControls;
class TForm1;

class PlayerControls : public QObject {
public:
  static constexpr double kSeekSeconds = 5.0;
  static constexpr double kLongSeekSeconds = 30.0; // with Shift
  // How often the tooltip's position is brought up to date, ms: when the
  // event loop is about to wait after a wake-up it had anyway (the meter's
  // tick), so saying it costs no wake-up of its own; after twice as long
  // with no such wake-up, on a timer of its own.
  static constexpr int kSayPositionMs = 500;

  // Owned by the window, and lives as long as it; attach it once the
  // window's OnCreate has run.
  explicit PlayerControls(TForm1& form);

  // Pauses, or plays on; once the file has played out, plays it again
  // from the start.
  void PauseOrPlay();
  void Pause();
  void Play();
  // Pauses at the start.
  void Stop();
  // Plays on from seconds after (before, when negative) the place heard now,
  // or from the place given; within the file.
  void SeekBy(double seconds);
  void SeekTo(double seconds);
  // Asks for another file in the window's dialog and plays it; cancelled,
  // the current one plays on.
  void OpenAnother();
  // Plays the file (its name as its bytes on disk) instead of the current
  // one. One that cannot be played says why in one line, and the meter
  // rests.
  void PlayFile(const std::string& nameOnDisk);

  // What is playing, for the tooltip and the desktop: the title its tags
  // give, else the file's name; and its artist and album, where given.
  const QString& Title() const { return FTitle; }
  // The place heard now and the file's length, seconds; -1 when not known.
  double PositionSeconds() const;
  double LengthSeconds() const;

private:
  void SayWhatPlays();
  // Title, artist and album of the stream's file, named nameOnDisk.
  void ReadTags(const std::string& nameOnDisk);
  void StartMediaControls();
  QString Status() const;
  QVariantMap Metadata() const;

  TForm1& FForm;
  QString FTitle;
  QString FArtist;
  QString FAlbum;
  std::string FFile; // as its bytes on disk
  int FTrack = 1;    // counts the files played, for the desktop's track id
  bool FStopped = false;
  MediaControls* FMedia = nullptr; // the window's; null without a session bus
  QElapsedTimer FSinceSaid;
  QTimer FSayAlone; // the timer of its own, started anew at every saying
};
