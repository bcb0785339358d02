// The team's style of play on the ball: for a player in each area of the
// team's shape, how much the team wants a pass into each area, a shot,
// keeping the ball, beating a player and dribbling towards goal. The pass,
// shot and dribble options read these ratings as criterion inputs.
#pragma once

#include <vector>

class AiPlayer;
class XmlNode;

class BallUserTactics {
public:
    enum Area { kWD, kCD, kWM, kCM, kWA, kCA, kGK, kGO, kAreas };
    enum Type { kPass, kShoot, kKeepBall, kBeatPlayer, kDribbleTowardsGoal };

    struct Record {
        int type;
        int targetArea;
        float rating;
    };

    static void Create();
    static void Destroy();
    // Reads the "BallUserTactics" group into the eight lists, emptied
    // first. An element naming an unknown area is skipped with a warning.
    static void Load(const XmlNode* group);

    // -1 for a name that is none of the eight (exact match).
    static int AreaIndex(const char* name);
    // 6 for a keeper; otherwise from the formation slot code: band 0, 1, 2
    // give defence, midfield, attack, wide outside lanes 2-6; any other band
    // and no slot give central defence.
    static int AreaOf(const AiPlayer* player);

    static float GetPassRating(const AiPlayer* player, const AiPlayer* target);
    static float GetShootRating(const AiPlayer* player);
    static float GetKeepBallRating(const AiPlayer* player);
    static float GetBeatPlayerRating(const AiPlayer* player);
    static float GetDribbleTowardsGoalRating(const AiPlayer* player);

    static const std::vector<Record>& List(int area) { return ms_Lists[area]; }

private:
    static float LastOfType(const AiPlayer* player, int type);
    static std::vector<Record> ms_Lists[kAreas];
};
