#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# spectrum-render --video beside FFmpeg's own visualiser, in the same run:
# the same music MP3 (4 minutes) to a 676 x 324 .mp4, H.264 at x264's preset
# medium and crf 23 with AAC, against
#   ffmpeg -i FILE -filter_complex "showfreqs=s=676x324:mode=bar:rate=25" \
#          -c:v libx264 -preset medium -crf 23 -c:a aac OUT.mp4
# Each is run three times, alternately, both free to use every core; the
# medians of the wall times and their ratio are printed (the target: ours at
# most 0.5 x FFmpeg's). Then our peak resident memory for a 1-minute and a
# 1-hour file (the target: within 10 % of each other), as .mp4 and as .mkv:
# an .mp4 is encoded in fragments and copied into a plain file at the end,
# so its index of every frame is only held by the copy, once the encoders
# are gone. Then the canvases video sites ask for, 1080 x 1920 and
# 3840 x 2160, on 30 s of the music, against
#   ffmpeg -i FILE -filter_complex "showfreqs=s=WxH:mode=bar:rate=25,format=yuv420p" \
#          -c:v libx264 -c:a aac OUT.mp4
# three rounds alternately, the medians of wall time and peak RSS and their
# ratios (the targets: wall time at most 0.5 x, peak RSS at most 0.4 x).
# The ffmpeg program is the baseline only; spectrum-render never calls it.
# Not part of CI. Needs: apt-get install ffmpeg lame python3-numpy time
# Usage: bench/video/run.sh [BUILD]   (BUILD defaults to build/)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
render=$build/spectrum-render
[ -x "$render" ] || { echo "no $render: build it first" >&2; exit 2; }
for tool in ffmpeg lame /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "needs $tool: apt-get install ffmpeg lame time" >&2; exit 2; }
done

work=$(mktemp -d /tmp/video-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# music.mp3 of $2 seconds as $1.
make_mp3() {
  /usr/bin/python3 "$here/make-music.py" "$work/music.wav" "$2"
  lame --quiet -b 192 "$work/music.wav" "$1"
  rm "$work/music.wav"
}

# Runs a command, prints "WALL_SECONDS PEAK_RSS_KB".
measure() {
  /usr/bin/time -f '%e %M' -o "$work/time" "$@" >/dev/null 2>"$work/err" ||
    { echo "failed: $*" >&2; cat "$work/err" >&2; exit 1; }
  cat "$work/time"
}

median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }

echo "making 4 minutes of music" >&2
make_mp3 "$work/song.mp3" 240
ours=() theirs=()
for round in 1 2 3; do
  read -r wall _ < <(measure "$render" --video "$work/ours.mp4" "$work/song.mp3")
  ours+=("$wall")
  read -r wall _ < <(measure ffmpeg -nostdin -y -v error -i "$work/song.mp3" \
    -filter_complex "showfreqs=s=676x324:mode=bar:rate=25" \
    -c:v libx264 -preset medium -crf 23 -c:a aac "$work/theirs.mp4")
  theirs+=("$wall")
  echo "round $round: spectrum-render ${ours[-1]} s, ffmpeg ${theirs[-1]} s" >&2
done
ours_median=$(median "${ours[@]}")
theirs_median=$(median "${theirs[@]}")

echo "making 1 minute and 1 hour of music" >&2
make_mp3 "$work/minute.mp3" 60
make_mp3 "$work/hour.mp3" 3600
read -r _ rss_minute < <(measure "$render" --video "$work/minute.mp4" "$work/minute.mp3")
read -r _ rss_hour < <(measure "$render" --video "$work/hour.mp4" "$work/hour.mp3")
read -r _ mkv_minute < <(measure "$render" --video "$work/minute.mkv" "$work/minute.mp3")
read -r _ mkv_hour < <(measure "$render" --video "$work/hour.mkv" "$work/hour.mp3")

awk -v o="$ours_median" -v t="$theirs_median" -v m="$rss_minute" -v h="$rss_hour" \
  -v km="$mkv_minute" -v kh="$mkv_hour" 'BEGIN {
  r = o / t; g = (h - m) / m
  printf "wall time, median of 3: spectrum-render %.2f s, ffmpeg %.2f s, ratio %.2f (target <= 0.50: %s)\n",
         o, t, r, r <= 0.5 ? "met" : "NOT met"
  printf "peak RSS of the .mp4: 1 minute %d KB, 1 hour %d KB, growth %+.1f %% (target within 10 %%: %s)\n",
         m, h, 100 * g, (g <= 0.1 && g >= -0.1) ? "met" : "NOT met"
  printf "peak RSS of the .mkv: 1 minute %d KB, 1 hour %d KB, growth %+.1f %%\n", km, kh,
         100 * (kh - km) / km
}'

echo "making 30 s of music for the canvases" >&2
make_mp3 "$work/clip.mp3" 30
for size in 1080x1920 3840x2160; do
  walls=() rsss=() fwalls=() frsss=()
  for round in 1 2 3; do
    read -r wall rss < <(measure "$render" --video "$work/canvas.mp4" --canvas "$size" \
      --title '' "$work/clip.mp3")
    walls+=("$wall") rsss+=("$rss")
    read -r wall rss < <(measure ffmpeg -nostdin -y -v error -i "$work/clip.mp3" \
      -filter_complex "showfreqs=s=$size:mode=bar:rate=25,format=yuv420p" \
      -c:v libx264 -c:a aac "$work/theirs.mp4")
    fwalls+=("$wall") frsss+=("$rss")
    echo "$size round $round: spectrum-render ${walls[-1]} s ${rsss[-1]} KB," \
      "ffmpeg ${fwalls[-1]} s ${frsss[-1]} KB" >&2
  done
  awk -v s="$size" -v o="$(median "${walls[@]}")" -v t="$(median "${fwalls[@]}")" \
    -v m="$(median "${rsss[@]}")" -v f="$(median "${frsss[@]}")" 'BEGIN {
    printf "%s, median of 3: wall %.2f s against %.2f s, ratio %.2f (target <= 0.50: %s);", s, o, t,
           o / t, o / t <= 0.5 ? "met" : "NOT met"
    printf " peak RSS %d KB against %d KB, ratio %.2f (target <= 0.40: %s)\n", m, f, m / f,
           m / f <= 0.4 ? "met" : "NOT met"
  }'
done
