#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# spectrum-render --video beside FFmpeg's own visualiser, in the same run:
# the same music MP3 (4 minutes) to a 676 x 324 .mp4, H.264 at x264's preset
# medium and crf 23 with AAC, against
#   ffmpeg -i FILE -filter_complex "showfreqs=s=676x324:mode=bar:rate=25" \
#          -c:v libx264 -preset medium -crf 23 -c:a aac OUT.mp4
# Each is run three times, alternately, both free to use every core; the
# medians of the wall times and their ratio are printed (the target: ours at
# most 0.25 x FFmpeg's). Then our peak resident memory for a 1-minute and a
# 1-hour file (the target: within 10 % of each other), as .mp4 and as .mkv:
# an .mp4 is encoded in fragments and copied into a plain file at the end,
# so its index of every frame is only held by the copy, once the encoders
# are gone. Then the canvases video sites ask for, 1080 x 1920 and
# 3840 x 2160, on 30 s of the music, against
#   ffmpeg -i FILE -filter_complex "showfreqs=s=WxH:mode=bar:rate=25,format=yuv420p" \
#          -c:v libx264 -c:a aac OUT.mp4
# three rounds alternately, the medians of wall time and peak RSS and their
# ratios (the targets: wall time at most 0.5 x, peak RSS at most 0.4 x).
# Last, what the .mp4's picture costs: the 4 minutes' lossless .mkv is the
# reference its PSNR and SSIM are measured against, beside the same pictures
# encoded by one x264 with the same settings, no segments (the size of each
# picture stream too).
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
ours=() theirs=() ours_rss=() theirs_rss=()
for round in 1 2 3; do
  read -r wall rss < <(measure "$render" --video "$work/ours.mp4" "$work/song.mp3")
  ours+=("$wall") ours_rss+=("$rss")
  read -r wall rss < <(measure ffmpeg -nostdin -y -v error -i "$work/song.mp3" \
    -filter_complex "showfreqs=s=676x324:mode=bar:rate=25" \
    -c:v libx264 -preset medium -crf 23 -c:a aac "$work/theirs.mp4")
  theirs+=("$wall") theirs_rss+=("$rss")
  echo "round $round: spectrum-render ${ours[-1]} s ${ours_rss[-1]} KB," \
    "ffmpeg ${theirs[-1]} s ${theirs_rss[-1]} KB" >&2
done
ours_median=$(median "${ours[@]}")
theirs_median=$(median "${theirs[@]}")
ours_rss_median=$(median "${ours_rss[@]}")
theirs_rss_median=$(median "${theirs_rss[@]}")

echo "making 1 minute and 1 hour of music" >&2
make_mp3 "$work/minute.mp3" 60
make_mp3 "$work/hour.mp3" 3600
read -r _ rss_minute < <(measure "$render" --video "$work/minute.mp4" "$work/minute.mp3")
read -r _ rss_hour < <(measure "$render" --video "$work/hour.mp4" "$work/hour.mp3")
read -r _ mkv_minute < <(measure "$render" --video "$work/minute.mkv" "$work/minute.mp3")
read -r _ mkv_hour < <(measure "$render" --video "$work/hour.mkv" "$work/hour.mp3")

awk -v o="$ours_median" -v t="$theirs_median" -v m="$rss_minute" -v h="$rss_hour" \
  -v km="$mkv_minute" -v kh="$mkv_hour" -v om="$ours_rss_median" -v tm="$theirs_rss_median" 'BEGIN {
  r = o / t; g = (h - m) / m
  printf "676x324, median of 3: wall %.2f s against %.2f s, ratio %.2f (target <= 0.25: %s);", o, t,
         r, r <= 0.25 ? "met" : "NOT met"
  printf " peak RSS %d KB against %d KB, ratio %.2f\n", om, tm, om / tm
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

echo "measuring the .mp4's picture against the lossless .mkv" >&2
"$render" --video "$work/ours.mkv" "$work/song.mp3"
# The .mp4 shows one picture of the resting meter before the first tick.
ffmpeg -nostdin -y -v error -i "$work/ours.mkv" -map 0:v -vf "scale=flags=neighbor,format=yuv420p" \
  -c:v libx264 -preset medium -crf 23 -profile:v high -g 12 -bf 2 -rc-lookahead 4 \
  -x264-params open-gop=0 "$work/single.mp4"
video_bytes() {
  ffprobe -v error -select_streams v -show_entries packet=size -of csv=p=0 "$1" |
    awk '{ n += $1 } END { print n }'
}
# "PSNR SSIM" of the picture stream of $1 (skipping $2 pictures) against the .mkv.
quality() {
  ffmpeg -nostdin -v info -i "$1" -i "$work/ours.mkv" -lavfi \
    "[0:v]trim=start_frame=$2,setpts=PTS-STARTPTS[a];[1:v]scale=flags=neighbor,format=yuv420p[b];
     [a]split[a1][a2];[b]split[b1][b2];[a1][b1]psnr;[a2][b2]ssim" -f null - 2>&1 |
    awk '/PSNR/ { for (i = 1; i <= NF; i++) if ($i ~ /^average:/) { sub("average:", "", $i); p = $i } }
         /SSIM/ { for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { sub("All:", "", $i); s = $i } }
         END { print p, s }'
}
read -r psnr ssim < <(quality "$work/ours.mp4" 1)
read -r single_psnr single_ssim < <(quality "$work/single.mp4" 0)
awk -v b="$(video_bytes "$work/ours.mp4")" -v sb="$(video_bytes "$work/single.mp4")" \
  -v p="$psnr" -v s="$ssim" -v sp="$single_psnr" -v ss="$single_ssim" 'BEGIN {
  printf "676x324 picture stream: ours %d bytes, PSNR %.2f dB, SSIM %.5f; one encoder %d bytes,", b, p, s, sb
  printf " PSNR %.2f dB, SSIM %.5f; size %+.1f %%\n", sp, ss, 100 * (b - sb) / sb
}'
