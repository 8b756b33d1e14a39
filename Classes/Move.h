// A block that shuttles along one axis between Org and Org + Kyori. The
// world's frame loop moves its body; the block only holds the numbers.
#pragma once

#include "engine/Sprite.h"

class Move final : public eng::Sprite {
  public:
    static constexpr int kHorizontal = 1;
    static constexpr int kVertical = 2;

    // A pooled w x h block. `org` is the rectangle's left (type 1) or
    // bottom edge (otherwise); the travel starts from its centre on that axis.
    static Move* create(int type, float org, int w, int h, int kyori, float speed);
    void onLoad() {}

    // 1 moves along x; any other value along y.
    virtual int getType() const { return Type; }
    virtual void setType(int type) { Type = type; }
    // Where the travel starts: the centre coordinate on the axis of motion, points.
    virtual float getOrg() const { return Org; }
    virtual void setOrg(float org) { Org = org; }
    virtual float getW() const { return W; }
    virtual void setW(float w) { W = w; }
    virtual int getH() const { return H; }
    virtual void setH(int h) { H = h; }
    // Length of travel, points.
    virtual int getKyori() const { return Kyori; }
    virtual void setKyori(int kyori) { Kyori = kyori; }
    // Points per frame.
    virtual float getSpeed() const { return Speed; }
    virtual void setSpeed(float speed) { Speed = speed; }
    // False while moving right or up, true while moving back.
    virtual bool getIsStart() const { return IsStart; }
    virtual void setIsStart(bool isStart) { IsStart = isStart; }

  private:
    Move(int type, float org, int w, int h, int kyori, float speed);
    ~Move() override = default;

    int Type;
    float Org;
    float W;
    int H;
    int Kyori;
    float Speed;
    bool IsStart = false;
};
