// A block that is solid from the start but only fades in once the player
// comes within its reveal distance.
#pragma once

#include "engine/Sprite.h"

class HideBlock final : public eng::Sprite {
  public:
    // A pooled w x h block; a missing picture shows the placeholder.
    static HideBlock* create(int w, int h, int kyori);
    void onLoad();

    // Marks the block revealed and fades it in over 0.5 s.
    void dispBlock();

    // Reveal distance in points above the block's bottom edge.
    virtual float getKyori() const { return Kyori; }
    virtual void setKyori(float kyori) { Kyori = kyori; }
    virtual bool getIsDisp() const { return IsDisp; }
    virtual void setIsDisp(bool isDisp) { IsDisp = isDisp; }

  private:
    explicit HideBlock(int kyori) : Kyori(static_cast<float>(kyori)) {}
    ~HideBlock() override;

    float Kyori;
    bool IsDisp = false;
    // Made with the round, so that revealing the block in play allocates nothing.
    eng::Action* fadeIn = nullptr;
};
