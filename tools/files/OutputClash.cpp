// SPDX-License-Identifier: GPL-3.0-or-later
#include "OutputClash.h"

#include "FrameName.h"
#include "RenderArguments.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Where a path leads: the file it names, if there is one, and the path with
// every symlink of its existing part resolved.
struct Place {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  fs::path Resolved;
};

Place Locate(const fs::path& path) {
  Place place;
  struct stat st = {};
  // stat follows symlinks, so a link and its target give the same device and inode. When it fails,
  // Exists stays false and only Resolved can be compared.
  if (::stat(path.c_str(), &st) == 0) {
    place.Exists = true;
    place.Device = st.st_dev;
    place.Inode = st.st_ino;
  }
  std::error_code failed;
  // Made absolute first, because a relative path whose first part does not exist would stay
  // relative and differ from its absolute spelling.
  place.Resolved = fs::weakly_canonical(fs::absolute(path, failed), failed);
  if (failed)
    place.Resolved = path.lexically_normal();
  return place;
}

bool SameFile(const Place& a, const Place& b) {
  // Once either path exists, the inode decides, which also catches hard links; an existing and a
  // missing path are never the same file.
  if (a.Exists || b.Exists)
    return a.Exists && b.Exists && a.Device == b.Device && a.Inode == b.Inode;
  return a.Resolved == b.Resolved;
}

// Whether writing the frames into dir would replace what path leads to.
bool IsFrameIn(const std::string& path, const Place& dir) {
  // The resolved name counts, not the given one: a link out.png leading to frame_00003.png in dir
  // is caught.
  const fs::path resolved = Locate(path).Resolved;
  return IsFrameFileName(resolved.filename().string()) &&
         SameFile(Locate(resolved.parent_path()), dir);
}

// The first frame file in dir, if it holds any.
std::string FirstFrameIn(const std::string& dir) {
  std::error_code failed;
  std::string first;
  // A folder that is missing or cannot be read ends the loop at once, and the result is empty.
  for (fs::directory_iterator it(dir, failed), end; !failed && it != end; it.increment(failed)) {
    const std::string name = it->path().filename().string();
    // Directory order is arbitrary, so the smallest name as text is kept; frame_100000.png
    // therefore comes before frame_99999.png.
    if (IsFrameFileName(name) && (first.empty() || name < first))
      first = name;
  }
  return first;
}

} // namespace

namespace {

// The video against the input and the other outputs.
std::string FindVideoClash(const Place& source, const std::string& input, const std::string& levels,
                           const std::string& framesDir, const std::string& video) {
  const Place place = Locate(video);
  if (SameFile(place, source))
    return "--video " + video + " is the input file " + input;
  if (!levels.empty() && SameFile(place, Locate(levels)))
    return "--video " + video + " is --levels " + levels;
  if (!framesDir.empty() && SameFile(place, Locate(framesDir)))
    return "--video " + video + " is the --frames folder";
  if (!framesDir.empty() && IsFrameIn(video, Locate(framesDir)))
    return "--video " + video + " is one of the --frames files in " + framesDir;
  return {};
}

} // namespace

std::string FindOutputClash(const std::string& input, const std::string& levelsPath,
                            const std::string& framesDir, const std::string& video) {
  // Standard output is no file: emptied here, it skips every check below, and a file named "-" is
  // not mistaken for it.
  const std::string levels = levelsPath == kStandardOutputName ? std::string() : levelsPath;
  const Place source = Locate(input);
  // The video is checked before the return for an empty framesDir, since it can clash without any
  // frames.
  if (!video.empty()) {
    std::string clash = FindVideoClash(source, input, levels, framesDir, video);
    if (!clash.empty())
      return clash;
  }
  if (!levels.empty() && SameFile(Locate(levels), source))
    return "--levels " + levels + " is the input file " + input;
  if (framesDir.empty())
    return {};
  const Place frames = Locate(framesDir);
  if (IsFrameIn(input, frames))
    return "the input file " + input + " is one of the --frames files in " + framesDir;
  if (!levels.empty() && SameFile(Locate(levels), frames))
    return "--levels " + levels + " is the --frames folder";
  if (!levels.empty() && IsFrameIn(levels, frames))
    return "--levels " + levels + " is one of the --frames files in " + framesDir;
  // Comes last, so that an input or output which is itself a frame file in the folder gets its own
  // message instead of being reported as an earlier frame.
  const std::string earlier = FirstFrameIn(framesDir);
  if (!earlier.empty())
    return "--frames " + framesDir + " already holds frames (" + earlier +
           "): remove them or choose another folder";
  return {};
}
