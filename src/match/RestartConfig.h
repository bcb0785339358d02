// The restart configuration and the match-start settings.
//
// Free kicks and throw-ins classify the ball's position into numbered zones
// ("ai\freekickzones.xml", "ai\ThrowInZones.xml": fractions of the pitch's
// length and width); each zone, and each other kind of restart, has its
// list of routine files in the routine index "ai\setpieces.cml", which is
// loaded in the background on the first restart of a match. The start
// settings say which state the match starts in, which team kicks off, the
// direction of play and where the ball is placed; a normal match keeps
// their built-in values.
#pragma once

#include "foundation/MathUtil.h"
#include "foundation/XmlDocument.h"

#include <cstdint>
#include <string>

class AiTeam;
class BackgroundFileLoad;

class SetPieceConfig {
public:
    static constexpr int kMaxFreeKickZones = 30;
    static constexpr int kMaxThrowInZones = 10;

    // PickRoutineFile's answers.
    enum RoutinePick {
        ROUTINE_LOADING = 0,  // the index is being loaded: ask again next frame
        ROUTINE_NONE = 1,     // the index has no routine for this restart
        ROUTINE_FILE = 2,     // the name is given
    };

    struct FreeKickZone {
        float topX, topZ, bottomX, bottomZ;
    };
    struct ThrowInZone {
        float topX, bottomX;
    };

    static SetPieceConfig* Create();
    // Waits for a pending index load and deletes it, then the object.
    static void Destroy();
    static SetPieceConfig* Instance() { return ms_pInstance; }

    ~SetPieceConfig();

    // LoadZones, then ResolveStartSettings.
    void Load();
    // Reads both zone files; missing keys read 0, a missing file gives no
    // zones. A count past the arrays is cut to them.
    void LoadZones();
    // The setting texts turned into codes; "Random" first team and direction
    // are drawn in that order on the integer generator.
    void ResolveStartSettings();
    // The start state's class id of a setting text; -1 for a text that
    // names none (the settings then start with the start of the match).
    static int StartStateIdOf(const std::string& text);
    // A start state text a tool asks for in place of the built-in one
    // (empty: the built-in); Load applies it.
    static std::string ms_StartStateOverride;
    // Set by a tool: the team the start state is given to, "Home" or "Away"
    // (empty: the settings' choice); Load applies it.
    static std::string ms_StartTeamOverride;
    // Set by a tool: the other direction of play from the one the settings
    // give (drawn as ever, then turned round), so the match is played
    // towards the other ends.
    static bool ms_MirrorDirection;
    // Set by a tool: the ball's start spot in place of the settings' ("Specified",
    // x along the length from the kick-off team's end, the side from z's sign).
    static bool ms_HasStartSpot;
    static Vec4 ms_StartSpot;

    // Zone 1, 2, ... of the ball's position for the team: the first zone (in
    // file order) holding it, 1 when none does. x is seen along the team's
    // attacking direction.
    int FreeKickZoneOf(const Vec4& ball, const AiTeam* team) const;
    int ThrowInZoneOf(const Vec4& ball, const AiTeam* team) const;
    // The same with the team's direction given: attacksNegative set when the
    // team attacks towards negative x.
    int FreeKickZoneAt(const Vec4& ball, bool attacksNegative) const;
    int ThrowInZoneAt(const Vec4& ball, bool attacksNegative) const;

    // The routine file for a restart of the state (GSFREEKICK, GSTHROWIN,
    // GSKICKOFF, GSCORNER, GSGOALKICK, GSPENALTY). zone is the free-kick or
    // throw-in zone (the other states ignore it). choice is the caller's
    // stored pick, -1 before the first: it is drawn once (integer generator)
    // and reused while the restart is retaken. The first call starts the
    // index load and answers LOADING.
    RoutinePick PickRoutineFile(int stateId, int zone, std::int16_t& choice, std::string& name);
    // 0 not started, 1 loading, 2 ready.
    int GetIndexState() const { return m_IndexState; }

    // Where the match start (or a restart) places the ball.
    Vec4 GetStartBallPosition() const;

    // The match-start settings: texts with their built-in values, then the
    // codes resolved from them.
    std::string startStateText = "StartOfMatch";
    std::string firstTeamText = "Random";
    std::string directionText = "Random";
    std::string flagTexts[2] = {"True", "True"};
    std::string ballPositionText = "Random";
    std::string sideText = "Right";
    std::string furtherFlagText = "True";

    int startStateId = 14;
    int playersPerTeam[2] = {11, 11};
    int startingTeam = 0;
    // The direction of play: 0 "LeftToRight", 1 "RightToLeft"; the end the
    // kick-off team defends.
    int startingEnd = 0;
    // The two flags: players with keepers (first), the normal-play option.
    int hasKeeper[2] = {1, 1};
    int normalPlayOptions = 1;
    // 0 "Random", 1 "User", 2 "Specified".
    int ballPositionCode = 0;
    // 0 "Left", 1 otherwise.
    int sideCode = 1;
    int furtherFlag = 1;
    int lastWord = 1;
    int unsetWords[6] = {0, 0, 0, 0, 0, 0};
    // The "Specified" ball position.
    Vec4 specifiedPosition{0.0f, 0.0f, 0.0f, 1.0f};

    int freeKickZoneCount = 0;
    FreeKickZone freeKickZones[kMaxFreeKickZones] = {};
    int throwInZoneCount = 0;
    ThrowInZone throwInZones[kMaxThrowInZones] = {};

private:
    static SetPieceConfig* ms_pInstance;

    int m_IndexState = 0;
    BackgroundFileLoad* m_pIndexLoad = nullptr;
    void* m_pIndexBuffer = nullptr;
    std::uint32_t m_IndexSize = 0;
    XmlDocument m_Index;
};

// The restart roles' zip zones: "Ai/cornerzones.xml",
// "Ai/FreeKickZipZones.xml" and "Ai/GoalKickZipZones.xml" handed, in that
// order, to the zone readers of the corner taker, the free-kick and the
// goal-kick roles. The match process calls it when it builds the match.
void LoadZipZoneFiles();
