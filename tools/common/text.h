// Text helpers the host tools share when they read their sources.
#pragma once

#include <string>

// `s` without the spaces, tabs and carriage returns at either end.
std::string Trim(const std::string& s);
