#pragma once
// What the match engine asks of the program that runs it (the match process,
// its in-game menus and the front end). The match process installs its calls
// while it exists; without one (tests, tools) the requests do nothing, so the
// engine includes nothing of the program above it.
namespace MatchProcessLink {

// Where the end of the match hands the player over to.
enum HandOver : int { kToChallengeResult = 0, kToFrontEnd = 1, kToSeasonMenu = 2 };

struct Calls {
    void (*handOver)(HandOver where);
    void (*leaveInGameMenu)();
    // An automatic replay of the kind (0 goal, 1 booking, 2 dead ball) about
    // the team's play (0 home, 1 away, -1 none).
    void (*requestReplay)(int kind, int team);
};

// nullptr removes the installed calls.
void Install(const Calls* calls);
bool IsInstalled();

void HandOverMatch(HandOver where);
void LeaveInGameMenu();
void RequestReplay(int kind, int team);

}  // namespace MatchProcessLink
