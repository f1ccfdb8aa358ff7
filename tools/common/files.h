// Whole files in and out, as the host tools read sources and write what
// they make.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// False when the file cannot be opened or read; *out is then left alone.
bool ReadFile(const std::string& path, std::vector<uint8_t>* out);
// Replaces the file; false unless every byte reached it (checked after
// closing, so a full disk is noticed).
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
