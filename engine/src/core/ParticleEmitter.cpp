// The fireworks-kind particle emitter in gravity mode. Particles live in the
// emitter's parent's frame, so sparks stay where they were thrown while the
// emitter moves on. The emitter draws its random numbers from a generator of
// its own: the game seeds and uses the C library's generator for its course,
// and sparks must not shift those numbers.
#include "engine/ParticleEmitter.h"

#include <algorithm>
#include <cmath>

#include "engine/Renderer.h"

namespace eng {

namespace {

constexpr float kPi = 3.14159265358979f;
// Every emitter starts from the same seed, so a replay throws the same sparks.
constexpr uint32_t kSeed = 0x9e3779b9u;
// Sixty frames of 1/60 s summed in float fall a hair short of a whole second;
// without these margins a rate times a duration would come out one short.
constexpr float kCountTolerance = 1e-3f;  // particles
constexpr float kTimeTolerance = 1e-4f;   // seconds

// xorshift32: small, fast and the same on every platform.
uint32_t nextRandom(uint32_t& state) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

uint8_t toByte(float v) { return static_cast<uint8_t>(clamp01(v) * 255 + 0.5f); }

}  // namespace

ParticleEmitter* ParticleEmitter::create(int totalParticles) {
    auto* system = new ParticleEmitter();
    system->totalParticles_ = std::max(0, totalParticles);
    return finishCreate(system);
}

ParticleEmitter::~ParticleEmitter() {
    if (texture_ != nullptr) texture_->release();
}

bool ParticleEmitter::init() {
    if (!Node::init()) return false;
    random_ = kSeed;
    particles_.reserve(static_cast<size_t>(totalParticles_));
    return true;
}

void ParticleEmitter::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

void ParticleEmitter::setTexture(Texture* texture) {
    if (texture == texture_) return;
    if (texture != nullptr) texture->retain();
    if (texture_ != nullptr) texture_->release();
    texture_ = texture;
}

void ParticleEmitter::setTotalParticles(int n) {
    totalParticles_ = std::max(0, n);
    if (static_cast<int>(particles_.size()) > totalParticles_) particles_.resize(totalParticles_);
    particles_.reserve(static_cast<size_t>(totalParticles_));
}

float ParticleEmitter::randomMinus1To1() {
    return static_cast<float>(nextRandom(random_)) / 2147483648.0f - 1.0f;
}

void ParticleEmitter::update(float dt) {
    if (active_) emit(dt);
    advanceParticles(dt);
    if (!active_ && particles_.empty() && autoRemove_) removeFromParent();
}

void ParticleEmitter::emit(float dt) {
    // The last frame emits only for the part of it inside the duration.
    float emitting = dt;
    if (duration_ >= 0) emitting = std::min(dt, std::max(0.0f, duration_ - elapsed_));
    elapsed_ += dt;
    if (emissionRate_ > 0) {
        emitCounter_ += emitting * emissionRate_;
        const int due = static_cast<int>(emitCounter_ + kCountTolerance);
        emitCounter_ -= static_cast<float>(due);
        // Sparks due while the pool is full are skipped, not saved up.
        const int room = totalParticles_ - static_cast<int>(particles_.size());
        for (int i = 0; i < std::min(due, room); ++i) emitOne();
    }
    if (duration_ >= 0 && elapsed_ + kTimeTolerance >= duration_) active_ = false;
}

void ParticleEmitter::emitOne() {
    Particle p;
    p.origin = getPosition();
    p.position = Vec2(p.origin.x + posVar_.x * randomMinus1To1(),
                      p.origin.y + posVar_.y * randomMinus1To1());
    const float life = std::max(0.0f, life_ + lifeVar_ * randomMinus1To1());
    p.timeToLive = life;
    const float lifeDivisor = life > 0 ? life : 1;

    auto vary = [this](const RgbaF& base, const RgbaF& var) {
        return RgbaF{clamp01(base.r + var.r * randomMinus1To1()),
                     clamp01(base.g + var.g * randomMinus1To1()),
                     clamp01(base.b + var.b * randomMinus1To1()),
                     clamp01(base.a + var.a * randomMinus1To1())};
    };
    p.color = vary(startColor_, startColorVar_);
    const RgbaF end = vary(endColor_, endColorVar_);
    p.deltaColor = RgbaF{(end.r - p.color.r) / lifeDivisor, (end.g - p.color.g) / lifeDivisor,
                         (end.b - p.color.b) / lifeDivisor, (end.a - p.color.a) / lifeDivisor};

    p.size = std::max(0.0f, startSize_ + startSizeVar_ * randomMinus1To1());
    const float endSize = std::max(0.0f, endSize_ + endSizeVar_ * randomMinus1To1());
    p.deltaSize = (endSize - p.size) / lifeDivisor;

    const float radians = (angle_ + angleVar_ * randomMinus1To1()) * kPi / 180;
    const float speed = speed_ + speedVar_ * randomMinus1To1();
    p.direction = Vec2(std::cos(radians) * speed, std::sin(radians) * speed);
    p.radialAccel = radialAccel_ + radialAccelVar_ * randomMinus1To1();
    p.tangentialAccel = tangentialAccel_ + tangentialAccelVar_ * randomMinus1To1();
    particles_.push_back(p);
    ++emitted_;
}

void ParticleEmitter::advanceParticles(float dt) {
    size_t i = 0;
    while (i < particles_.size()) {
        Particle& p = particles_[i];
        p.timeToLive -= dt;
        if (p.timeToLive <= 0) {
            // Order among sparks does not matter; the last one fills the gap.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        // Radial acceleration pushes away from where the spark was thrown,
        // tangential acceleration turns it about that point.
        Vec2 radial(p.position.x - p.origin.x, p.position.y - p.origin.y);
        const float length = std::sqrt(radial.x * radial.x + radial.y * radial.y);
        radial = length > 0 ? radial * (1 / length) : Vec2();
        const Vec2 tangential(-radial.y, radial.x);
        const Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + gravity_;
        p.direction = p.direction + accel * dt;
        p.position = p.position + p.direction * dt;
        p.color = RgbaF{p.color.r + p.deltaColor.r * dt, p.color.g + p.deltaColor.g * dt,
                        p.color.b + p.deltaColor.b * dt, p.color.a + p.deltaColor.a * dt};
        p.size = std::max(0.0f, p.size + p.deltaSize * dt);
        ++i;
    }
}

void ParticleEmitter::visit(Renderer& renderer, const AffineTransform& parentToWorld,
                            uint8_t parentOpacity) {
    if (!isVisible()) return;
    const float opacity = parentOpacity / 255.0f * getOpacity() / 255.0f;
    const Rect whole = texture_ != nullptr
                           ? Rect(0, 0, static_cast<float>(texture_->getPixelsWide()),
                                  static_cast<float>(texture_->getPixelsHigh()))
                           : Rect();
    for (const Particle& p : particles_) {
        const float half = p.size / 2;
        const Vec2 corners[4] = {
            parentToWorld.apply(Vec2(p.position.x - half, p.position.y - half)),
            parentToWorld.apply(Vec2(p.position.x + half, p.position.y - half)),
            parentToWorld.apply(Vec2(p.position.x - half, p.position.y + half)),
            parentToWorld.apply(Vec2(p.position.x + half, p.position.y + half))};
        const Rgba tint{toByte(p.color.r), toByte(p.color.g), toByte(p.color.b),
                        toByte(p.color.a * opacity)};
        if (texture_ != nullptr) {
            renderer.drawQuad(texture_, whole, corners, tint);
        } else {
            renderer.drawSolidQuad(corners, tint);
        }
    }
    // Children, if any, follow the emitter like any other node's.
    Node::visit(renderer, parentToWorld, parentOpacity);
}

}  // namespace eng
