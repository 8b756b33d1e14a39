// A particle emitter of the fireworks kind: gravity mode, particles emitted
// at a rate for a duration, each with a life, speed, angle, size and colour
// drawn from a value and its variance. Positions are in the emitter's
// parent's frame: emitted particles do not follow the emitter afterwards.
#pragma once

#include <vector>

#include "engine/Node.h"
#include "engine/Texture.h"

namespace eng {

class ParticleEmitter final : public Node {
  public:
    // Emits at most `totalParticles` at once.
    static ParticleEmitter* create(int totalParticles);
    bool init() override;
    void onEnter() override;
    void update(float dt) override;

    void setTexture(Texture* texture);
    // Seconds; -1 emits forever.
    void setDuration(float seconds) { duration_ = seconds; }
    // Removes the emitter from its parent once it has stopped and no particle is left.
    void setAutoRemoveOnFinish(bool remove) { autoRemove_ = remove; }
    void setGravity(const Vec2& g) { gravity_ = g; }
    void setRadialAccel(float v) { radialAccel_ = v; }
    void setRadialAccelVar(float v) { radialAccelVar_ = v; }
    void setTangentialAccel(float v) { tangentialAccel_ = v; }
    void setTangentialAccelVar(float v) { tangentialAccelVar_ = v; }
    void setPosVar(const Vec2& v) { posVar_ = v; }
    // Degrees, counter-clockwise from +x.
    void setAngle(float v) { angle_ = v; }
    void setAngleVar(float v) { angleVar_ = v; }
    void setLife(float v) { life_ = v; }
    void setLifeVar(float v) { lifeVar_ = v; }
    void setSpeed(float v) { speed_ = v; }
    void setSpeedVar(float v) { speedVar_ = v; }
    void setStartSize(float v) { startSize_ = v; }
    void setStartSizeVar(float v) { startSizeVar_ = v; }
    void setEndSize(float v) { endSize_ = v; }
    void setEmissionRate(float perSecond) { emissionRate_ = perSecond; }
    void setTotalParticles(int n);
    void setStartColor(const RgbaF& c) { startColor_ = c; }
    void setStartColorVar(const RgbaF& c) { startColorVar_ = c; }
    void setEndColor(const RgbaF& c) { endColor_ = c; }
    void setEndColorVar(const RgbaF& c) { endColorVar_ = c; }

    int getParticleCount() const { return static_cast<int>(particles_.size()); }
    int getTotalParticles() const { return totalParticles_; }
    // Particles emitted since the emitter started.
    int getEmittedCount() const { return emitted_; }
    bool isActive() const { return active_; }

    void visit(Renderer& renderer, const AffineTransform& parentToWorld,
               uint8_t parentOpacity) override;

  private:
    ParticleEmitter() = default;
    ~ParticleEmitter() override;
    struct Particle {
        Vec2 origin;  // where it was thrown from, for the radial and tangential pulls
        Vec2 position, direction;
        float radialAccel, tangentialAccel;
        float size, deltaSize;
        RgbaF color, deltaColor;
        float timeToLive;
    };
    void emit(float dt);
    void emitOne();
    void advanceParticles(float dt);
    // Uniform in [-1, 1), from the emitter's own generator.
    float randomMinus1To1();

    std::vector<Particle> particles_;
    Texture* texture_ = nullptr;
    int totalParticles_ = 0, emitted_ = 0;
    float duration_ = -1, elapsed_ = 0, emitCounter_ = 0;
    bool active_ = true, autoRemove_ = false;
    Vec2 gravity_, posVar_;
    float radialAccel_ = 0, radialAccelVar_ = 0, tangentialAccel_ = 0, tangentialAccelVar_ = 0;
    float angle_ = 90, angleVar_ = 0, life_ = 1, lifeVar_ = 0, speed_ = 0, speedVar_ = 0;
    float startSize_ = 0, startSizeVar_ = 0, endSize_ = 0, endSizeVar_ = 0;
    float emissionRate_ = 0;
    uint32_t random_ = 1;
    RgbaF startColor_, startColorVar_{0, 0, 0, 0}, endColor_, endColorVar_{0, 0, 0, 0};
};

}  // namespace eng
