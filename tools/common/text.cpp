/*
 * Strips spaces, tabs and carriage returns from both ends, and returns an empty string when
 * nothing else is left.
 */
#include "tools/common/text.h"

std::string Trim(const std::string& s) {
  const std::size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}
