// One review picture of every generated picture with its name under it.
#pragma once

#include <string>

namespace quib::art {

// Reads every manifest picture from `folder` (a generated Retina or normal
// folder) and the post pictures from `resourceRoot`, and writes them side by
// side into `outPath`. False with a message on stderr when a picture is
// missing or the sheet cannot be written.
bool writeContactSheet(const std::string& resourceRoot, const std::string& folder,
                       const std::string& outPath);

}  // namespace quib::art
