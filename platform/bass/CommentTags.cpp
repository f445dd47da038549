// SPDX-License-Identifier: GPL-3.0-or-later
// Vorbis comments as FileTags.
#include "CommentTags.h"

#include <string>

namespace {

// Whether comment is "name=..." (name in capitals, ASCII), its value then set.
bool IsNamed(std::string_view comment, std::string_view name, std::string_view& value) {
  // The size test comes first so that comment[name.size()] is in range: "TITLE" alone is refused,
  // while "TITLE=" passes with an empty value.
  if (comment.size() <= name.size() || comment[name.size()] != '=')
    return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = comment[i];
    if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != name[i])
      return false;
  }
  // A view into the comment's own bytes, so the caller copies it while they still exist.
  value = comment.substr(name.size() + 1);
  return true;
}

} // namespace

FileTags CommentTags(int count, const std::function<std::string_view(int)>& comment) {
  FileTags tags;
  const struct {
    std::string_view Name;
    std::string* Into;
  } wanted[] = {{"TITLE", &tags.Title}, {"ARTIST", &tags.Artist}, {"ALBUM", &tags.Album}};
  for (int i = 0; i < count; ++i) {
    const std::string_view text = comment(i);
    std::string_view value;
    // A field already filled is passed over, but an empty value does not fill it: after "TITLE=",
    // a later "title=B" still sets Title to "B".
    for (const auto& w : wanted)
      if (w.Into->empty() && IsNamed(text, w.Name, value))
        w.Into->assign(value);
  }
  return tags;
}

FileTags CommentTags(int count, const char* const* comments, const int* lengths) {
  return CommentTags(count, [comments, lengths](int i) {
    // A negative length would become a huge size_t; as an empty view it matches no name.
    return std::string_view(comments[i], lengths[i] > 0 ? static_cast<std::size_t>(lengths[i]) : 0);
  });
}
