// Watching a shared run: the play screen of the run's round takes its
// touches from the run instead of the player, step by step, so the world
// goes the way it went for the player who sent it. Shows that it is a replay
// and how to skip it; any touch skips to the first screen of a normal start.
#pragma once

#include <string>

#include "RunLink.h"
#include "engine/Node.h"

class RunWatch final : public eng::Node {
  public:
    // A pooled watch of `run`, to be added to its play screen before the
    // world is made; null when the node cannot be set up.
    static RunWatch* create(const RunLink& run);
    // Makes the watched round the first screen of this launch and returns
    // its number. 0 with a short reason when the link is refused; the launch
    // then starts as usual.
    static int watchFirst(const std::string& link, std::string& error);

    bool init() override;
    // Hands the play screen the run's touches for the world's next update.
    void update(float dt) override;

  private:
    explicit RunWatch(const RunLink& run) : run_(run) {}
    void skip();

    RunLink run_;
    size_t next_ = 0;
};
