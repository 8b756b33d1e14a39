// quib_solver: finds an input script that clears a round.
//
// It plays the real play screen headlessly, frame by frame through the
// scene manager, exactly as `quib --headless --round R --input FILE` does, so
// the script it writes reaches the goal on the same frame there. A finger
// either rests, or holds the left or the right half of the steering band,
// and changes at most once per segment (6 frames by default).
//
// The search is depth first over segments. Every decision forks the process:
// the child is a perfect copy of the running game, so no state has to be
// rebuilt or copied, and a dead end costs nothing but the child. States seen
// before (same segment, nearly the same position and speed) are pruned
// through a table shared by all the processes.
//
//   quib_solver --round R [--out FILE] [--segment FRAMES] [--max-nodes N]
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BuildSettings.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "engine/Director.h"
#include "engine/FileUtils.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"

namespace {

enum Choice { kRest = 0, kLeft = 1, kRight = 2 };

// Where the finger goes down: the middle of each half of the steering band.
constexpr float kLeftX = 80;
constexpr float kRightX = 240;
constexpr float kBandY = 60;
constexpr int kFingerId = 1;
constexpr float kFrameSeconds = 1.0f / 60;

struct Settings {
    int round = 0;
    std::string out;
    int segment = 6;
    long maxNodes = 2000000;
    // A round that takes longer than this is given up.
    int maxFrames = 6000;
};

// Shared by every process of the search: which states were tried, and how
// many decisions were made in all.
struct SharedTable {
    static constexpr size_t kSlots = size_t{1} << 22;
    std::atomic<long> nodes;
    uint64_t slots[kSlots];

    // True when the key was new (and is now marked).
    bool insert(uint64_t key) {
        size_t at = static_cast<size_t>(key * 0x9E3779B97F4A7C15ull >> 42) & (kSlots - 1);
        for (size_t probe = 0; probe < kSlots; ++probe) {
            uint64_t& slot = slots[(at + probe) & (kSlots - 1)];
            if (slot == key) return false;
            if (slot == 0) {
                slot = key;
                return true;
            }
        }
        return false;
    }
};

struct Outcome {
    bool ended = false;
    bool goal = false;
    int frame = 0;
};

Settings settings;
SharedTable* shared = nullptr;
Outcome outcome;
unsigned long frame = 0;
// Our own messages; stderr itself is silenced, since the game logs every contact.
int reportFd = 2;
Choice held = kRest;
std::string script;
eng::Renderer countOnly(nullptr);

Haikei* world() {
    GameLayer* layer = GameLayer::getInstance();
    return layer ? layer->getHaikei() : nullptr;
}

void addLine(const char* verb, float x) {
    char line[96];
    std::snprintf(line, sizeof line, "%lu %s %d %g %g\n", frame, verb, kFingerId, x, kBandY);
    script += line;
}

// Moves the finger for `next` before the frame `frame` runs.
void press(Choice next) {
    if (next == held) return;
    const float x = next == kLeft ? kLeftX : kRightX;
    eng::Director& director = eng::Director::getInstance();
    if (next == kRest) {
        const float from = held == kLeft ? kLeftX : kRightX;
        director.queueTouch(eng::TouchPhase::Ended, kFingerId, {from, kBandY});
        addLine("up", from);
    } else if (held == kRest) {
        director.queueTouch(eng::TouchPhase::Began, kFingerId, {x, kBandY});
        addLine("down", x);
    } else {
        director.queueTouch(eng::TouchPhase::Moved, kFingerId, {x, kBandY});
        addLine("move", x);
    }
    held = next;
}

// Plays one segment; false once the round has ended.
bool playSegment(Choice choice) {
    for (int i = 0; i < settings.segment && !outcome.ended; ++i) {
        ++frame;
        if (i == 0) press(choice);
        eng::Director::getInstance().mainLoop(kFrameSeconds, countOnly);
    }
    return !outcome.ended;
}

uint64_t stateKey(int depth) {
    const b2Body* body = world()->getPlayerBody();
    const b2Vec2 p = body->GetPosition();
    const b2Vec2 v = body->GetLinearVelocity();
    auto bucket = [](float value, float size) {
        return static_cast<uint64_t>(static_cast<int64_t>(std::floor(value / size)) & 0xFFF);
    };
    // Points for the position, quarter metres per second for the speed.
    return (static_cast<uint64_t>(depth) << 48) | (bucket(p.x * Haikei::kPtmRatio, 2) << 36) |
           (bucket(p.y * Haikei::kPtmRatio, 4) << 24) | (bucket(v.x, 0.25f) << 12) |
           bucket(v.y, 0.25f);
}

bool writeScript() {
    FILE* file = settings.out.empty() ? stdout : std::fopen(settings.out.c_str(), "w");
    if (!file) return false;
    std::fprintf(file, "# round %d: steering changes at most every %d frames\n", settings.round,
                 settings.segment);
    std::fprintf(file, "# result: goal frame=%d round=%d\n", outcome.frame, settings.round);
    std::fputs(script.c_str(), file);
    if (file != stdout) std::fclose(file);
    dprintf(reportFd, "quib_solver: goal frame=%d round=%d after %ld decisions\n", outcome.frame,
            settings.round, shared->nodes.load());
    return true;
}

// The x the player should make for: the middle of the nearest opening in
// the next row of obstacles below it, or the goal platform once no row is
// left. Moving blocks and crows are left to the search itself.
float targetX() {
    Haikei* w = world();
    const b2Vec2 player = w->getPlayerBody()->GetPosition();
    const float px = player.x * Haikei::kPtmRatio;
    const float feet = player.y * Haikei::kPtmRatio - 18;
    struct Span {
        float left, right, top;
    };
    std::vector<Span> below;
    float rowTop = -1e9f;
    for (b2Body* body = w->getWorld()->GetBodyList(); body; body = body->GetNext()) {
        if (body == w->getPlayerBody() || body == w->getGoalBody()) continue;
        if (std::find(w->getMoveBodies().begin(), w->getMoveBodies().end(), body) !=
            w->getMoveBodies().end()) {
            continue;
        }
        const b2AABB box = body->GetFixtureList()->GetAABB(0);
        const Span span = {box.lowerBound.x * Haikei::kPtmRatio,
                           box.upperBound.x * Haikei::kPtmRatio,
                           box.upperBound.y * Haikei::kPtmRatio};
        if (span.top > feet) continue;
        below.push_back(span);
        rowTop = std::max(rowTop, span.top);
    }
    if (below.empty()) return 160;
    // Openings of the row: what the blocks near its top leave free of [0, 320].
    constexpr float kMargin = 8;
    std::vector<std::pair<float, float>> blocked;
    for (const Span& span : below) {
        if (span.top > rowTop - 60) blocked.push_back({span.left - kMargin, span.right + kMargin});
    }
    std::sort(blocked.begin(), blocked.end());
    float best = 160, bestDistance = 1e9f, from = 0;
    auto consider = [&](float a, float b) {
        if (b - a < 2) return;
        const float middle = (a + b) / 2;
        if (std::fabs(middle - px) < bestDistance) {
            bestDistance = std::fabs(middle - px);
            best = middle;
        }
    };
    for (const auto& [left, right] : blocked) {
        consider(from, std::min(left, 320.0f));
        from = std::max(from, right);
    }
    consider(from, 320);
    return best;
}

// Choices to try from here, the one that steers for the target first.
std::vector<Choice> candidates() {
    Haikei* w = world();
    const float px = w->getPlayerBody()->GetPosition().x * Haikei::kPtmRatio;
    const float vx = w->getPlayerBody()->GetLinearVelocity().x;
    // Aim to close the gap in about half a second, never faster than steering allows.
    const float wanted = std::clamp((targetX() - px) / Haikei::kPtmRatio * 2, -6.0f, 6.0f);
    Choice first = kRest;
    if (vx > wanted + 0.5f) first = kLeft;
    if (vx < wanted - 0.5f) first = kRight;
    std::vector<Choice> order = {first};
    for (Choice c : {held, kRest, kLeft, kRight}) {
        if (std::find(order.begin(), order.end(), c) == order.end()) order.push_back(c);
    }
    return order;
}

// Runs in a process that has played `depth` segments. Returns 0 once some
// descendant has written a winning script.
int explore(int depth) {
    for (Choice choice : candidates()) {
        if (shared->nodes.fetch_add(1) >= settings.maxNodes) return 1;
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            if (!playSegment(choice)) _exit(outcome.goal && writeScript() ? 0 : 1);
            if (static_cast<int>(frame) >= settings.maxFrames) _exit(1);
            if (!shared->insert(stateKey(depth + 1))) _exit(1);
            _exit(explore(depth + 1));
        }
        int status = 0;
        if (waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
            return 0;
        }
    }
    return 1;
}

bool parseArguments(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        if (flag == "--round") {
            settings.round = std::atoi(value);
        } else if (flag == "--out") {
            settings.out = value;
        } else if (flag == "--segment") {
            settings.segment = std::atoi(value);
        } else if (flag == "--max-nodes") {
            settings.maxNodes = std::atol(value);
        } else {
            return false;
        }
    }
    return (argc % 2) == 1 && settings.round >= 1 && settings.round <= 20 && settings.segment >= 1;
}

void startRound() {
    const char* root = std::getenv("QUIB_RESOURCE_DIR");
    eng::FileUtils& files = eng::FileUtils::getInstance();
    files.setResourceRoots({root != nullptr && *root != '\0' ? root : BuildSettings::kResourceDir});
    files.setSearchPaths({"normal"});
    eng::Director& director = eng::Director::getInstance();
    director.setOpenGLView(std::make_unique<eng::View>("quib", eng::Size(320, 568)));
    director.getOpenGLView()->setDesignResolutionSize(320, 568, eng::ResolutionPolicy::ShowAll);
    Haikei::setOutcomeObserver([](bool goal, int at, int) {
        outcome.ended = true;
        outcome.goal = goal;
        outcome.frame = at;
    });
    director.runWithScene(GameLayer::scene(settings.round));
}

}  // namespace

int main(int argc, char** argv) {
    if (!parseArguments(argc, argv)) {
        std::fputs("usage: quib_solver --round R [--out FILE] [--segment FRAMES] [--max-nodes N]\n",
                   stderr);
        return 2;
    }
    void* memory = mmap(nullptr, sizeof(SharedTable), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        std::perror("quib_solver: mmap");
        return 1;
    }
    shared = static_cast<SharedTable*>(memory);
    reportFd = dup(2);
    if (reportFd < 0 || !std::freopen("/dev/null", "w", stderr)) return 1;
    startRound();
    const int status = explore(0);
    if (status != 0) {
        dprintf(reportFd, "quib_solver: no way found through round %d after %ld decisions\n",
                settings.round, shared->nodes.load());
    }
    return status;
}
