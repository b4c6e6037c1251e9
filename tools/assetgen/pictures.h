// The individual pictures and icons, and the list of files written.
#pragma once

#include "encoders.h"

#include <filesystem>

namespace assetgen {

// Writes all assets into `dir`, always in the same order.
void writeAll(const std::filesystem::path& dir);

} // namespace assetgen
