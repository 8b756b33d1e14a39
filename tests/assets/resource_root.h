// The built resources the asset tests read: CTest names their folder in
// QUIB_RESOURCE_DIR; empty when it is unset.
#pragma once

#include <cstdlib>
#include <string>

inline std::string resourceRoot() {
    const char* root = std::getenv("QUIB_RESOURCE_DIR");
    return root != nullptr ? root : "";
}
