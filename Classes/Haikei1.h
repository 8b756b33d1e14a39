// The world of a playable round: builds that round's course from its table
// of placements.
#pragma once

#include "Haikei.h"

class Haikei1 final : public Haikei {
  public:
    // A pooled, loaded world for `round` (kFirstRound to kLastRound), or null
    // when the sprite cannot be set up. Other numbers give a world with no
    // course.
    static Haikei1* create(int round);
    void createMap() override;

    // How many placements the round's course makes (0 outside the rounds).
    static int placementCount(int round);
    // The round's course version: a hash of its placements and the world's
    // constants; 0 outside the rounds.
    static uint32_t courseDigest(int round);

  private:
    explicit Haikei1(int round);
    ~Haikei1() override = default;
};
