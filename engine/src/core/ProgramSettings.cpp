// What the program told the engine about itself.
#include "engine/ProgramSettings.h"

#include <utility>

namespace eng {

namespace {

ProgramSettings& settings() {
    static ProgramSettings instance;
    return instance;
}

}  // namespace

void setProgramSettings(ProgramSettings given) { settings() = std::move(given); }

const ProgramSettings& getProgramSettings() { return settings(); }

}  // namespace eng
