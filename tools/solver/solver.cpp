// quib_solver: finds an input script that clears a round.
//
// It plays the real play screen headlessly, frame by frame through the
// scene manager, exactly as `quib --headless --round R --input FILE` does, so
// the script it writes reaches the goal on the same frame there. A finger
// either rests, or holds the left or the right half of the steering band,
// and changes at most once per segment (6 frames by default).
//
// The search is depth first over segments. Every decision forks the process:
// the child is a copy of the running game, so no state has to be rebuilt or
// copied, and a dead end costs nothing but the child. To keep the lines of
// forked processes short, only every 32nd level keeps a process; the
// levels between replay their few segments from it. States seen before
// (same segment, nearly the same position and speed) are pruned through a
// table shared by all the processes. The script found is then played once
// more by the quib binary beside the solver, in a fresh process, and only
// counts when that run reaches the goal on the same frame (drawn at one
// pixel: the frame's size does not change the world).
//
//   quib_solver --round R [--out FILE] [--segment FRAMES] [--max-nodes N]
#include <spawn.h>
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
#include <filesystem>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Constants.h"
#include "GameLayer.h"
#include "Haikei.h"
#include "engine/FixedStep.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/TextureCache.h"

extern char** environ;

namespace {

enum Choice { kRest = 0, kLeft = 1, kRight = 2 };

// Where the finger goes down: the middle of each half of the steering band.
constexpr float kLeftX = 80;
constexpr float kRightX = 240;
constexpr float kBandY = 60;
constexpr int kFingerId = 1;
constexpr float kFrameSeconds = static_cast<float>(eng::FixedStep::kStepSeconds);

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
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    if (next == kRest) {
        const float from = held == kLeft ? kLeftX : kRightX;
        sceneManager.queueTouch(eng::TouchPhase::Ended, kFingerId, {from, kBandY});
        addLine("up", from);
    } else if (held == kRest) {
        sceneManager.queueTouch(eng::TouchPhase::Began, kFingerId, {x, kBandY});
        addLine("down", x);
    } else {
        sceneManager.queueTouch(eng::TouchPhase::Moved, kFingerId, {x, kBandY});
        addLine("move", x);
    }
    held = next;
}

// Plays one segment; false once the round has ended.
bool playSegment(Choice choice) {
    for (int i = 0; i < settings.segment && !outcome.ended; ++i) {
        ++frame;
        if (i == 0) press(choice);
        eng::SceneManager::getInstance().step(kFrameSeconds);
        eng::SceneManager::getInstance().drawFrame(countOnly);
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

// Where the winning script goes before it is confirmed: --out, or a
// temporary file that is copied to stdout afterwards.
std::string scriptPath;

bool writeScript() {
    FILE* file = std::fopen(scriptPath.c_str(), "w");
    if (!file) return false;
    std::fprintf(file, "# round %d: steering changes at most every %d frames\n", settings.round,
                 settings.segment);
    std::fprintf(file, "# result: goal frame=%d round=%d\n", outcome.frame, settings.round);
    std::fputs(script.c_str(), file);
    return std::fclose(file) == 0;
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

// A process's children are slower to fork the longer its line of forked
// ancestors (the kernel links every generation's copy-on-write memory), and
// the search runs hundreds of segments deep. So only every
// kCheckpointEvery-th level keeps a process of its own; a node between two
// checkpoints lives in a fresh child of the last checkpoint that replays
// the choices leading to it, which costs far less than a deep fork. Each
// fork also copies the links of some 260 written mappings (mostly the
// libraries' data), so replaying up to 31 segments (a few milliseconds)
// still beats keeping more generations.
constexpr int kCheckpointEvery = 32;

// A node's exit status: solved, dead, or alive with the order in which to
// try its children (kAlive plus the index of that order in kOrders).
constexpr int kSolved = 0;
constexpr int kDead = 1;
constexpr int kAlive = 10;
constexpr Choice kOrders[6][3] = {{kRest, kLeft, kRight}, {kRest, kRight, kLeft},
                                  {kLeft, kRest, kRight}, {kLeft, kRight, kRest},
                                  {kRight, kRest, kLeft}, {kRight, kLeft, kRest}};

int aliveStatus(const std::vector<Choice>& order) {
    for (int i = 0; i < 6; ++i) {
        if (std::equal(order.begin(), order.end(), kOrders[i])) return kAlive + i;
    }
    return kDead;
}

int explore(int depth);

// Runs in a fresh child of the checkpoint at `depth`: replays `line`, whose
// nodes were all alive, then plays `choice` and says what became of it.
int visit(int depth, const std::vector<Choice>& line, Choice choice) {
    for (Choice replayed : line) playSegment(replayed);
    const int at = depth + static_cast<int>(line.size()) + 1;
    if (!playSegment(choice)) return outcome.goal && writeScript() ? kSolved : kDead;
    if (static_cast<int>(frame) >= settings.maxFrames) return kDead;
    if (!shared->insert(stateKey(at))) return kDead;
    if (at % kCheckpointEvery == 0) return explore(at);
    return aliveStatus(candidates());
}

// Tries the children of the node that `line` leads to from the checkpoint
// this process holds at `depth`, in `order`. Returns 0 once some descendant
// has written a winning script.
int exploreLine(int depth, std::vector<Choice>& line, const std::vector<Choice>& order) {
    for (Choice choice : order) {
        if (shared->nodes.fetch_add(1) >= settings.maxNodes) return 1;
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) _exit(visit(depth, line, choice));
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) continue;
        const int code = WEXITSTATUS(status);
        if (code == kSolved) return 0;
        if (code < kAlive || code >= kAlive + 6) continue;
        // Alive but not a checkpoint: its children start from here as well.
        line.push_back(choice);
        const Choice* next = kOrders[code - kAlive];
        const int found = exploreLine(depth, line, {next, next + 3});
        line.pop_back();
        if (found == 0) return 0;
    }
    return 1;
}

// Runs in a process that holds the checkpoint at `depth` segments.
int explore(int depth) {
    std::vector<Choice> line;
    return exploreLine(depth, line, candidates());
}

// Plays the written script through the quib binary beside us, in a fresh
// process, and is content only when it reaches the goal on the same frame.
bool confirmInFreshProcess(const std::string& path, int& goalFrame) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return false;
    char header[160] = "";
    goalFrame = 0;
    while (std::fgets(header, sizeof header, file)) {
        if (std::sscanf(header, "# result: goal frame=%d", &goalFrame) == 1) break;
    }
    std::fclose(file);
    if (goalFrame <= 0) return false;
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) return false;
    self[length] = '\0';
    const std::string quib = std::filesystem::path(self).parent_path() / "quib";
    char dataDir[] = "/tmp/quib_solver_XXXXXX";
    if (!mkdtemp(dataDir)) return false;
    const std::string round = std::to_string(settings.round);
    const std::string frames = std::to_string(goalFrame + 200);
    // Drawing is not what the replay confirms, so it draws one pixel.
    const char* argv[] = {quib.c_str(), "--headless", "--round",      round.c_str(), "--input",
                          path.c_str(), "--frames",   frames.c_str(), "--data-dir",  dataDir,
                          "--size",     "1x1",        nullptr};
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t child = -1;
    const int spawned = posix_spawn(&child, quib.c_str(), &actions, nullptr,
                                    const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) printed.append(buffer, n);
    close(out[0]);
    int status = 0;
    const bool exited = spawned == 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
    std::filesystem::remove_all(dataDir);
    const std::string expected =
        "result: goal frame=" + std::to_string(goalFrame) + " round=" + round + "\n";
    return exited && printed.find(expected) != std::string::npos;
}

void copyToStdout(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (!file) return;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
        std::fwrite(buffer, 1, n, stdout);
    }
    std::fclose(file);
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
    return (argc % 2) == 1 && settings.round >= kFirstRound && settings.round <= kLastRound &&
           settings.segment >= 1;
}

void startRound() {
    AppDelegate::startWithoutPlatform();
    eng::SceneManager& sceneManager = eng::SceneManager::getInstance();
    Haikei::setOutcomeObserver([](bool goal, int at, int) {
        outcome.ended = true;
        outcome.goal = goal;
        outcome.frame = at;
    });
    sceneManager.runFirstScene(GameLayer::scene(settings.round));
    // Nothing is drawn here, and every forked process would copy the pictures' pages.
    eng::TextureCache::getInstance().releasePixels();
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
    char temporary[] = "/tmp/quib_solver_script_XXXXXX";
    if (settings.out.empty()) {
        const int fd = mkstemp(temporary);
        if (fd < 0) return 1;
        close(fd);
        scriptPath = temporary;
    } else {
        scriptPath = settings.out;
    }
    startRound();
    if (explore(0) != 0) {
        dprintf(reportFd, "quib_solver: no way found through round %d after %ld decisions\n",
                settings.round, shared->nodes.load());
        return 1;
    }
    int goalFrame = 0;
    const bool confirmed = confirmInFreshProcess(scriptPath, goalFrame);
    if (confirmed && settings.out.empty()) copyToStdout(scriptPath);
    if (settings.out.empty()) std::remove(scriptPath.c_str());
    if (!confirmed) {
        dprintf(reportFd,
                "quib_solver: the script found for round %d did not reach the goal "
                "when replayed by quib\n",
                settings.round);
        return 1;
    }
    dprintf(reportFd,
            "quib_solver: goal frame=%d round=%d after %ld decisions, confirmed by quib\n",
            goalFrame, settings.round, shared->nodes.load());
    return 0;
}
