/*
 * Folds the match state into one 64-bit number, value by value, so that two runs can be compared
 * by a single figure. Of feeds each value through the Add overloads, which end in the same
 * byte-wise step. The result depends on the order of the calls, so moving, adding or dropping one
 * changes every digest that follows from it.
 */
#include "match/MatchDigest.h"

#include "foundation/MathUtil.h"
#include "gamedata/MatchAdmin.h"
#include "match/AiBehaviourBases.h"
#include "match/AiGame.h"
#include "match/AiGroup.h"
#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/MatchClock.h"

#include <cstring>

void MatchDigest::Add(std::uint32_t v) {
    // Shifting takes the low byte first on any machine, so the digest does not depend on the byte
    // order in memory.
    for (int i = 0; i < 4; ++i) m_value = (m_value ^ ((v >> (8 * i)) & 0xffu)) * 0x100000001b3ull;
}

// Hashes the exact bits, not the numeric value: 0.0 and -0.0 compare equal but give different
// digests.
void MatchDigest::Add(float v) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    Add(bits);
}

namespace {

// w is left out, so a difference there does not show.
void AddVector(MatchDigest& d, const Vec4& v) {
    d.Add(v.x);
    d.Add(v.y);
    d.Add(v.z);
}

void AddCharacter(MatchDigest& d, const AiCharacter& c) {
    AddVector(d, c.position);
    AddVector(d, c.velocity);
}

}  // namespace

std::uint64_t MatchDigest::Of(const AiGame* game) {
    if (game == nullptr) return 0;
    MatchDigest d;
    d.Add(static_cast<std::uint32_t>(game->GetGameStateId()));
    d.Add(static_cast<std::uint32_t>(gMatchAdmin.m_Period));
    if (const MatchClock* clock = MatchClock::Instance()) {
        d.Add(clock->matchTime);
        d.Add(clock->clockTime);
    }
    d.Add(static_cast<std::uint32_t>(gMatchAdmin.m_HomeGoals));
    d.Add(static_cast<std::uint32_t>(gMatchAdmin.m_AwayGoals));
    AddVector(d, game->GetBallPosition());
    AddVector(d, game->GetBallVelocity());
    for (const AiTeam* team : game->teams) {
        if (team == nullptr) continue;
        // The team's phase of play: its newest team role with that role's
        // restart phase, and its possession mode.
        const AiTeamRole* role = team->GetNewestTeamRole();
        d.Add(static_cast<std::uint32_t>(GetClassIdOf(role)));
        // -2 marks a team without a role.
        d.Add(static_cast<std::uint32_t>(role != nullptr ? role->GetRestartPhase() : -2));
        d.Add(static_cast<std::uint32_t>(team->possessionMode));
        for (int i = 0; i < team->players.size(); ++i) AddCharacter(d, *team->players[i]);
    }
    if (game->officialGroup != nullptr)
        for (int i = 0; i < game->officialGroup->members.size(); ++i) AddCharacter(d, *game->officialGroup->members[i]);
    // Generator states reveal an extra random draw even while all positions still agree.
    d.Add(AiRandom::gIntegers.GetCurrent());
    d.Add(AiRandom::gIntegers.GetPrevious());
    d.Add(AiRandom::gFloats.GetCurrent());
    d.Add(AiRandom::gFloats.GetPrevious());
    d.Add(MathUtil::gLastSeed);
    return d.Value();
}
