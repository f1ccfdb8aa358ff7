// The shipped text as an independent matcher sees it, for the search tests:
// a paragraph's letters and punctuation without its points and marks, and
// counts of words and of a letter-star-letter pattern in it.
#pragma once

#include <cstddef>
#include <string>

// Consonants of a reading-order paragraph: points and marks removed.
inline std::string Consonants(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : 3;
    if (n == 2) {
      const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F);
      const bool punctuation = cp == 0x5BE || cp == 0x5C0 || cp == 0x5C3 || cp == 0x5C6;
      if (cp >= 0x591 && cp <= 0x5C7 && !punctuation) {
        i += n;
        continue;
      }
    }
    out.append(utf8, i, n);
    i += n;
  }
  return out;
}

inline size_t CountIn(const std::string& haystack, const std::string& needle) {
  size_t count = 0;
  for (size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + needle.size()))
    ++count;
  return count;
}

// Matches of `first`*`last` (two letters, UTF-8) one after another in
// reading order: each from a `first` to the nearest `last` after it, the
// next after that `last`.
inline size_t CountStarPairs(const std::string& text, const std::string& first, const std::string& last) {
  size_t count = 0;
  for (size_t at = text.find(first); at != std::string::npos;) {
    const size_t end = text.find(last, at + first.size());
    if (end == std::string::npos) break;
    ++count;
    at = text.find(first, end + last.size());
  }
  return count;
}
