// Course maps as PNG files: one tall picture of a round at 1 point per
// pixel, and an overview of many maps side by side.
#pragma once

#include <string>
#include <vector>

#include "CourseRecord.h"

namespace coursemap {

// Draws `record` with the block, crow, goal and sea pictures found under
// `artDir` (a missing picture is drawn as a flat box). False when the PNG
// cannot be written.
bool paintMap(const CourseRecord& record, const std::string& artDir, const std::string& outPath);

// Puts the maps side by side, scaled by `scale`, tops aligned, each with its
// label above it. False when a map cannot be read or the PNG written.
bool paintOverview(const std::vector<std::string>& mapPaths, const std::vector<std::string>& labels,
                   double scale, const std::string& outPath);

}  // namespace coursemap
