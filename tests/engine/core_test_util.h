// A running scene and a frame pump for the engine core tests, with a node
// that records what the engine does to it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FixedStep.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"

namespace coretest {

constexpr float kFrame = static_cast<float>(eng::FixedStep::kStepSeconds);

// Records updates, draws (with the opacity it was drawn at) and its own end.
class Probe : public eng::Node {
  public:
    static Probe* create(std::string name = "", std::vector<std::string>* drawLog = nullptr) {
        auto* probe = new Probe(std::move(name), drawLog);
        probe->releaseAtFrameEnd();
        return probe;
    }
    void update(float) override {
        ++updates;
        if (updateLog != nullptr) updateLog->push_back(name_);
    }
    void draw(eng::Renderer&, const eng::AffineTransform&, uint8_t opacity) override {
        drawnOpacity = opacity;
        if (drawLog_ != nullptr) drawLog_->push_back(name_);
    }
    // Set to true when the probe is freed.
    bool* destroyed = nullptr;
    std::vector<std::string>* updateLog = nullptr;
    int updates = 0;
    int drawnOpacity = -1;

  private:
    Probe(std::string name, std::vector<std::string>* drawLog)
        : name_(std::move(name)), drawLog_(drawLog) {}
    ~Probe() override {
        if (destroyed != nullptr) *destroyed = true;
    }
    std::string name_;
    std::vector<std::string>* drawLog_;
};

// Every case starts from a fresh running scene, even when the cases share
// one process.
class CoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        sceneManager.resetForLaunch();
        sceneManager.resume();
        sceneManager.startMainLoop();
        scene = eng::Scene::create();
        sceneManager.runFirstScene(scene);
    }
    void TearDown() override { eng::SceneManager::getInstance().resetForLaunch(); }

    void frames(int count) {
        eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
        for (int i = 0; i < count; ++i) {
            sceneManager.step(kFrame);
            sceneManager.drawFrame(renderer);
        }
    }
    // Adds a probe to the running scene and returns it.
    Probe* addProbe(eng::Node* parent = nullptr, int z = 0) {
        Probe* probe = Probe::create();
        (parent != nullptr ? parent : scene)->addChild(probe, z);
        return probe;
    }

    eng::Renderer renderer{nullptr};
    eng::Scene* scene = nullptr;
};

}  // namespace coretest
