// What a course map shows of one round: the course as it stands before the
// first frame, and where the player went when a replay was played on it.
#pragma once

#include <string>
#include <vector>

namespace coursemap {

// A rectangle in course points: bottom-left corner and size.
struct Rect {
    float x = 0, y = 0;
    int w = 0, h = 0;
};

struct BlockRecord {
    enum Kind { Fixed, Hidden, Moving };
    Kind kind = Fixed;
    Rect rect;         // where it starts
    float travel = 0;  // a moving block's reach to the right, points
    std::string image;
    // A moving block's left edge when the player's body crossed its middle
    // line; NaN when that never happened (or the block does not move).
    float xWhenPassed = 0;
};

struct CrowRecord {
    float y = 0;
    float duration = 0;  // seconds for the whole flight
    float trigger = 0;   // points above its line at which it sets off
    bool isRight = false;
    // Where the crow was when the player's body crossed its line; NaN when
    // the player never got there.
    float xWhenPassed = 0;
};

struct PathPoint {
    float x = 0, y = 0;
    int steer = 0;  // 0 none, 1 left, 2 right
};

struct CourseRecord {
    int round = 0;
    int goalY = 0;
    std::vector<BlockRecord> blocks;
    std::vector<CrowRecord> crows;
    std::vector<PathPoint> path;
    std::string outcome;  // "goal", "miss" or "" when no replay was played
    int outcomeFrame = 0;
};

// Builds the round in the real play screen and, when `scriptText` is not
// empty, replays it frame by frame until the round ends or `maxFrames` ran.
// False with `error` set when the script does not parse or the round has no
// world.
bool recordRound(int round, const std::string& scriptText, int maxFrames, CourseRecord& out,
                 std::string& error);

}  // namespace coursemap
