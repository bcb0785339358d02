/*
 * Loads the reward catalogue and the token amounts, tracks which rewards are purchased and
 * enabled, and pays tokens after matches. Two flags drive it: a purchase sets m_Purchased, and
 * enabling needs that flag before it sets m_Enabled, which the unlock queries read. The enabled
 * flag is written in Reward::SetEnabledState alone, so stadium availability follows it. The
 * catalogue must be loaded before RestoreFromProfile, which can mark only rewards already in the
 * list; SaveToProfile carries the balance and purchases the other way.
 */
#include "gamedata/RewardHandler.h"

#include "gamedata/records/SeasonAdmin.h"
#include "foundation/XmlFile.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TrophyStore.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

RewardHandler gRewardHandler;

namespace {

// The keys of the token-award file, group by group in the handler's order.
struct TokenKey {
    const char* group;
    const char* key;
};
// The rows must keep the order of the TokenAward enum with the eleven skill ranges left out, since
// TokenIndex turns a row number into an enum value. Row 8, "LOSE", stays 8; row 9,
// "DOMESTIC_LEAGUE", becomes 9 + 11 = 20, which is TOKENS_DOMESTIC_LEAGUE. A row added or moved
// here needs the same change in the enum.
const TokenKey kTokenKeys[] = {
    {"INGAME_EVENTS", "SCORE_GREATER_THAN_3_GOALS"},
    {"INGAME_EVENTS", "SCORE_GREATER_THAN_5_GOALS"},
    {"INGAME_EVENTS", "SCORE_GREATER_THAN_10_GOALS"},
    {"INGAME_EVENTS", "GREATER_THAN_80PC_POSESSION"},
    {"INGAME_EVENTS", "CAREER_SPEND_5_MILLION"},
    {"INGAME_EVENTS", "CAREER_SPEND_10_MILLION"},
    {"EXHIBITION_MATCH", "WIN"},
    {"EXHIBITION_MATCH", "DRAW"},
    {"EXHIBITION_MATCH", "LOSE"},
    {"SEASON", "DOMESTIC_LEAGUE"},
    {"SEASON", "DOMESTIC_CUP"},
    {"SEASON", "COMMUNITY_SHIELD"},
    {"SEASON", "WORLD_CLUB_CUP"},
    {"SEASON", "ASIA_OCEANIA_CLUB_CUP"},
    {"SEASON", "AMERICAS_CLUB_CUP"},
    {"SEASON", "EURO_SUPER_LEAGUE"},
    {"SEASON", "EURO_CLUB_CUP"},
    {"SEASON", "INTER_EURO_CUP"},
    {"SEASON", "EURO_SUPER_CUP"},
    {"COMPETITIONS", "CUP_WORLD"},
    {"COMPETITIONS", "CUP_SOUTH_AMERICAN"},
    {"COMPETITIONS", "CUP_NORTH_AMERICAN"},
    {"COMPETITIONS", "CUP_AFRICAN"},
    {"COMPETITIONS", "CUP_ASIAN"},
    {"COMPETITIONS", "CUP_OCEANIA"},
    {"COMPETITIONS", "EURO_CHAMPIONSHIPS"},
    {"SPECIALS", "TIME_WARP_CUP"},
    {"SPECIALS", "TIME_WARP_LEAGUE"},
    {"SPECIALS", "TIME_WARP_INTERNATIONAL_CUP"},
    {"SPECIALS", "SUPER_TEAM_LEAGUE"},
    {"SPECIALS", "CUSTOM_CUP"},
    {"SPECIALS", "CUSTOM_LEAGUE"},
};
// The position is the difficulty number that GetDifficultyBonus takes: "AMATEUR" fills entry 0 and
// "MASTER_CLASS" entry 3.
const char* const kDifficultyKeys[4] = {"AMATEUR", "PROFESSIONAL", "WORLD_CLASS", "MASTER_CLASS"};

// The award index of the n-th key of kTokenKeys (the skill ranges sit
// between "LOSE" and the season).
int TokenIndex(int n) { return n <= TOKENS_LOSE ? n : n + 11; }

// Adds the ids to what the set already holds; an id listed twice in the file counts once.
void ReadIdSet(const XmlNode* details, const char* name, std::set<int>& out) {
    XmlNodeList ids;
    details->SelectNodes(name, ids);
    while (XmlNode* id = ids.NextNode()) out.insert(id->NodeIntValue());
}

// The spelling must match exactly. A reward of any other type text stays in the catalogue as
// TYPE_INVALID: it is not counted as permanent, and a purchase does not switch it on.
int RewardType(const char* text) {
    if (std::strcmp(text, "PermanentEnabled") == 0) return Reward::PERMANENT_ENABLED;
    if (std::strcmp(text, "PermanentToggleable") == 0) return Reward::PERMANENT_TOGGLEABLE;
    if (std::strcmp(text, "Temporary") == 0) return Reward::TEMPORARY;
    return Reward::TYPE_INVALID;
}

}  // namespace

// -------------------------------------------------------------------- Reward

void Reward::SetEnabled(bool enabled) {
    // A reward that is not purchased ignores the call in both directions, so callers set
    // m_Purchased first.
    if (!m_Purchased) return;
    SetEnabledState(enabled);
    // Runs after the flag is set. EnableEverything skips this same reward, which keeps the two
    // methods from calling each other without end.
    if (enabled && m_Id == RewardNames::EverythingAvailable) gRewardHandler.EnableEverything();
}

// Skips the purchase check and the "EverythingAvailable" step, which is what RestoreFromProfile
// needs. Without a Stadiums instance the flag alone changes, and ApplyStadiumUnlocks can make the
// stadiums available later.
void Reward::SetEnabledState(bool enabled) {
    m_Enabled = enabled;
    if (Stadiums* stadiums = Stadiums::GetInstance())
        for (int id : m_StadiumIds) {
            if (enabled)
                stadiums->SetStadiumAvailable(id);
            else
                stadiums->ClearStadiumAvailable(id);
        }
}

// ------------------------------------------------------------- RewardHandler

RewardHandler::RewardHandler() = default;

void RewardHandler::LoadRewards(const char* path) {
    // Pointers handed out by GetReward point into this vector, so they are no longer valid once
    // the catalogue is loaded again.
    m_Rewards.clear();
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    XmlNode* list = root ? root->SelectSingleNode("REWARDS") : nullptr;
    if (!list) {
        kvoPrintf("RewardHandler: no rewards in %s\n", path);
        return;
    }
    // Each child of "REWARDS" becomes one entry, and a missing element leaves the member's
    // default. A name outside the fixed list gives the id Invalid: GetReward does not find such an
    // entry by id, but its stadium, team and competition ids still count as listed.
    for (XmlNode* node = list->FirstChild(); node; node = node->NextSibling()) {
        Reward reward;
        if (XmlNode* n = node->SelectSingleNode("NAME")) reward.m_Id = RewardNames::FromName(n->NodeValue());
        if (XmlNode* n = node->SelectSingleNode("TYPE")) reward.m_Type = RewardType(n->NodeValue());
        if (XmlNode* n = node->SelectSingleNode("COST")) reward.m_Cost = n->NodeIntValue();
        if (XmlNode* deps = node->SelectSingleNode("DEPENDANCIES")) {
            XmlNodeList names;
            deps->SelectNodes("NAME", names);
            while (XmlNode* n = names.NextNode()) reward.m_Dependencies.insert(RewardNames::FromName(n->NodeValue()));
        }
        // The file's numbers are offsets into two runs of text ids: 5 gives 1325 for the full name
        // and, below, 1383 for the description.
        if (XmlNode* n = node->SelectSingleNode("FULLNAME_TEXTID")) reward.m_FullNameTextId = 1320 + n->NodeIntValue();
        if (XmlNode* n = node->SelectSingleNode("DESCRIPTION_TEXTID"))
            reward.m_DescriptionTextId = 1378 + n->NodeIntValue();
        if (XmlNode* details = node->SelectSingleNode("REWARD_DETAILS")) {
            ReadIdSet(details, "STADIUM_ID", reward.m_StadiumIds);
            ReadIdSet(details, "TEAM_ID", reward.m_TeamIds);
            ReadIdSet(details, "COMP_ID", reward.m_CompetitionIds);
        }
        // Other types keep the group -1, even when the file gives them one, so EnableReward's
        // group rule does not touch them.
        if (reward.m_Type == Reward::PERMANENT_TOGGLEABLE)
            if (XmlNode* n = node->SelectSingleNode("TOGGLE_GROUP")) reward.m_ToggleGroup = n->NodeIntValue();
        // A free reward, or one without a COST element, counts as purchased from the start.
        // RestoreFromProfile applies the same rule when it resets the purchases.
        reward.m_Purchased = reward.m_Cost == 0;
        m_Rewards.push_back(reward);
    }
}

void RewardHandler::LoadTokenAwards(const char* path) {
    // Zeroed before the file is opened, so an unreadable file or a missing key leaves 0 and not
    // the amount of an earlier load.
    std::memset(m_TokenAwards, 0, sizeof m_TokenAwards);
    std::memset(m_DifficultyBonus, 0, sizeof m_DifficultyBonus);
    XmlFile file(path);
    XmlNode* root = file.RootNode();
    if (!root) {
        kvoPrintf("RewardHandler: %s not read\n", path);
        return;
    }
    for (int n = 0; n < int(sizeof kTokenKeys / sizeof kTokenKeys[0]); ++n) {
        XmlNode* group = root->SelectSingleNode(kTokenKeys[n].group);
        XmlNode* value = group ? group->SelectSingleNode(kTokenKeys[n].key) : nullptr;
        // TokenIndex leaves the gap for the skill ranges, which are read separately below because
        // they sit one level deeper in the file.
        if (value) m_TokenAwards[TokenIndex(n)] = value->NodeIntValue();
    }
    if (XmlNode* exhibition = root->SelectSingleNode("EXHIBITION_MATCH"))
        if (XmlNode* ranges = exhibition->SelectSingleNode("SKILL_DIFFERENCE_BONUS"))
            for (int k = 0; k <= 10; ++k) {
                char key[16];
                std::snprintf(key, sizeof key, "RANGE_%d", k);
                if (XmlNode* value = ranges->SelectSingleNode(key))
                    m_TokenAwards[TOKENS_SKILL_DIFFERENCE_RANGE_0 + k] = value->NodeIntValue();
            }
    if (XmlNode* bonus = root->SelectSingleNode("DIFFICULTY_BONUS"))
        for (int d = 0; d < 4; ++d)
            if (XmlNode* value = bonus->SelectSingleNode(kDifficultyKeys[d])) m_DifficultyBonus[d] = value->NodeFloatValue();
}

// An id absent from the catalogue counts as not enabled, so this can be asked before any rewards
// are loaded.
bool RewardHandler::IsEnabled(RewardNames::Id id) const {
    const Reward* reward = GetReward(id);
    return reward && reward->IsEnabled();
}

Reward* RewardHandler::GetReward(RewardNames::Id id) {
    // Catalogue entries with unknown names carry Invalid themselves; without this test a lookup of
    // Invalid would return the first of them.
    if (id == RewardNames::Invalid) return nullptr;
    for (Reward& reward : m_Rewards)
        if (reward.m_Id == id) return &reward;
    return nullptr;
}

const Reward* RewardHandler::GetReward(RewardNames::Id id) const {
    return const_cast<RewardHandler*>(this)->GetReward(id);
}

// The index is the place in the catalogue file, not a RewardNames id. The pointer is null outside
// the list.
Reward* RewardHandler::GetReward(int index) {
    return index >= 0 && index < int(m_Rewards.size()) ? &m_Rewards[std::size_t(index)] : nullptr;
}

int RewardHandler::GetNumberOfPermanentRewards() const {
    int n = 0;
    for (const Reward& reward : m_Rewards)
        n += reward.m_Type == Reward::PERMANENT_ENABLED || reward.m_Type == Reward::PERMANENT_TOGGLEABLE;
    return n;
}

// Looks at the balance only, not at whether the reward is already purchased. With the
// unlimited-tokens reward enabled the answer is true for every id, even one without a catalogue
// entry. The subtraction is done in 64 bits so that a balance near the lower limit cannot wrap.
bool RewardHandler::CanAffordReward(RewardNames::Id id) const {
    if (IsEnabled(RewardNames::UnlimitedKOBTokens)) return true;
    const Reward* reward = GetReward(id);
    return reward && std::int64_t(m_TokenBalance) - reward->m_Cost >= 0;
}

float RewardHandler::GetDifficultyBonus(int difficulty) const {
    return difficulty >= 0 && difficulty < 4 ? m_DifficultyBonus[difficulty] : 0.0f;
}

int RewardHandler::GetTokenAward(TokenAward award) const {
    return award >= 0 && award < TOKEN_AWARD_COUNT ? m_TokenAwards[award] : 0;
}

// An enabled reward wins over others that list the same id. With two rewards listing stadium 12,
// enabling either unlocks it and both being off locks it; a stadium that no reward lists is open.
// The purchase flag alone does not unlock anything.
bool RewardHandler::IsStadiumUnlocked(int id) const {
    bool listed = false;
    for (const Reward& reward : m_Rewards)
        if (reward.m_StadiumIds.count(id)) {
            if (reward.m_Enabled) return true;
            listed = true;
        }
    return !listed;
}

// The same rule as IsStadiumUnlocked, over the rewards' team ids.
bool RewardHandler::IsTeamUnlocked(short id) const {
    bool listed = false;
    for (const Reward& reward : m_Rewards)
        if (reward.m_TeamIds.count(id)) {
            if (reward.m_Enabled) return true;
            listed = true;
        }
    return !listed;
}

// The same rule as IsStadiumUnlocked, over the rewards' competition ids.
bool RewardHandler::IsCompetitionUnlocked(unsigned short id) const {
    bool listed = false;
    for (const Reward& reward : m_Rewards)
        if (reward.m_CompetitionIds.count(id)) {
            if (reward.m_Enabled) return true;
            listed = true;
        }
    return !listed;
}

// Adds in 64 bits and then clamps: 2147483000 + 1000 ends at 2147483647 instead of wrapping to a
// negative balance. A negative amount spends tokens, and nothing here stops the balance at zero;
// PurchaseReward makes that check itself.
void RewardHandler::AddTokens(int amount) {
    std::int64_t balance = std::int64_t(m_TokenBalance) + amount;
    if (balance > INT32_MAX) balance = INT32_MAX;
    if (balance < INT32_MIN) balance = INT32_MIN;
    m_TokenBalance = std::int32_t(balance);
}

void RewardHandler::PurchaseReward(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (!reward || reward->m_Purchased) return;
    // Read before the purchase changes any flag, so buying the unlimited-tokens reward itself is
    // still charged.
    const bool unlimited = IsEnabled(RewardNames::UnlimitedKOBTokens);
    if (!unlimited && m_TokenBalance < reward->m_Cost) return;
    reward->m_Purchased = true;
    if (!unlimited) AddTokens(-reward->m_Cost);
    // Rewards of the other types stay off after the purchase until EnableReward switches them on.
    // The call must follow the purchased flag, which SetEnabled checks.
    if (reward->m_Type == Reward::PERMANENT_ENABLED) reward->SetEnabled(true);
}

// Does nothing for a reward that is unknown, not purchased or already on. With A on in toggle
// group 2, enabling B of that group switches A off first; group -1 means no group, so those
// rewards can be on together.
void RewardHandler::EnableReward(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (!reward || !reward->m_Purchased || reward->m_Enabled) return;
    // One reward of a toggle group at a time.
    if (reward->m_Type == Reward::PERMANENT_TOGGLEABLE && reward->m_ToggleGroup != -1)
        for (Reward& other : m_Rewards)
            if (&other != reward && other.m_Type == Reward::PERMANENT_TOGGLEABLE && other.m_Enabled &&
                other.m_ToggleGroup == reward->m_ToggleGroup)
                other.SetEnabled(false);
    reward->SetEnabled(true);
}

void RewardHandler::DisableReward(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (reward && reward->m_Purchased && reward->m_Enabled) reward->SetEnabled(false);
}

// Gives a permanent reward without charge and then enables it under EnableReward's rules, toggle
// group included. A temporary reward is not marked purchased here, so it comes on only if it
// already was.
void RewardHandler::EnableCheat(RewardNames::Id id) {
    Reward* reward = GetReward(id);
    if (!reward || reward->m_Enabled) return;
    if (reward->m_Type == Reward::PERMANENT_ENABLED || reward->m_Type == Reward::PERMANENT_TOGGLEABLE)
        reward->m_Purchased = true;
    EnableReward(id);
}

void RewardHandler::EnableEverything() {
    // A pass of its own, ahead of the enabling, because SetEnabled refuses rewards that are not
    // purchased. Toggleable and temporary rewards become purchased but keep their current on or
    // off state.
    for (Reward& reward : m_Rewards) reward.m_Purchased = true;
    for (Reward& reward : m_Rewards)
        if (reward.m_Type == Reward::PERMANENT_ENABLED && reward.m_Id != RewardNames::EverythingAvailable &&
            !reward.m_Enabled)
            reward.SetEnabled(true);
    AwardAllTrophies();
}

// Only adds availability: a locked stadium keeps whatever flag it had. ResetList comes first so
// that the walk with GetNextStadium covers the list from its start.
void RewardHandler::ApplyStadiumUnlocks() {
    Stadiums* stadiums = Stadiums::GetInstance();
    if (!stadiums) return;
    stadiums->ResetList();
    while (Stadium* stadium = stadiums->GetNextStadium())
        if (IsStadiumUnlocked(stadium->GetId())) stadium->m_Available = true;
}

void RewardHandler::SaveToProfile() {
    UserProfile& profile = X5GameSettings::m_UserProfile;
    // Without clearing first, purchases from an earlier save would stay in the list next to the
    // ones added below.
    profile.ClearPurchasedRewards();
    profile.SetTokenBalance(m_TokenBalance);
    for (const Reward& reward : m_Rewards)
        if (reward.m_Purchased && reward.m_Type != Reward::TEMPORARY) profile.AddPurchasedReward(reward.m_Id);
}

void RewardHandler::RestoreFromProfile(const UserProfile& profile) {
    // The saved purchases already hold what enabling everything bought, so
    // the flags are set without running it (or its trophy awards) again.
    m_TokenBalance = profile.GetTokenBalance();
    // Enabled rewards are switched off through SetEnabledState, so that the stadiums of the
    // previous profile's rewards lose their availability too. Purchases then fall back to the free
    // rewards before the saved ones are added.
    for (Reward& reward : m_Rewards) {
        if (reward.m_Enabled) reward.SetEnabledState(false);
        reward.m_Purchased = reward.m_Cost == 0;
    }
    for (int i = 0; i < profile.GetNumPurchasedRewards(); ++i) {
        Reward* reward = GetReward(static_cast<RewardNames::Id>(profile.GetPurchasedReward(i)));
        // A saved id without a catalogue entry is skipped.
        if (reward) reward->m_Purchased = true;
    }
    // Runs last, once free and saved purchases are both known. Toggleable rewards come back
    // purchased but off, since the profile stores no enabled flags.
    for (Reward& reward : m_Rewards)
        if (reward.m_Purchased && reward.m_Type == Reward::PERMANENT_ENABLED) reward.SetEnabledState(true);
}

void RewardHandler::AwardEndOfMatchTokens(const EndOfMatchResult& result) {
    if (gMatchData.m_NetworkGame) return;
    bool homeHuman = false, awayHuman = false;
    for (int pad = 0; pad < MatchData::kPads; ++pad) {
        homeHuman |= gMatchData.GetPadTeam(pad) == MatchData::PAD_TEAM_HOME;
        awayHuman |= gMatchData.GetPadTeam(pad) == MatchData::PAD_TEAM_AWAY;
    }
    // A match without a human side, or one whose pads changed, pays nothing and records no results
    // between users either.
    if ((!homeHuman && !awayHuman) || result.m_PadsChanged) return;

    // A side without a human counts as zero goals, so the computer's goals earn nothing. The tiers
    // are exclusive and strict: 4 goals take the first tier, exactly 5 still do, 6 take the second
    // and 11 the third.
    const int h = homeHuman ? result.m_HomeGoals : 0;
    const int a = awayHuman ? result.m_AwayGoals : 0;
    int g = 0;
    if (h > 10 || a > 10)
        g = m_TokenAwards[TOKENS_SCORE_GREATER_THAN_10_GOALS];
    else if (h > 5 || a > 5)
        g = m_TokenAwards[TOKENS_SCORE_GREATER_THAN_5_GOALS];
    else if (h > 3 || a > 3)
        g = m_TokenAwards[TOKENS_SCORE_GREATER_THAN_3_GOALS];

    int p = 0;
    const double total = double(result.m_HomePossession) + double(result.m_AwayPossession);
    // The total is tested first to avoid dividing by zero. A share of exactly 80 percent does not
    // qualify.
    if (total > 0 && ((homeHuman && result.m_HomePossession / total > 0.8) ||
                      (awayHuman && result.m_AwayPossession / total > 0.8)))
        p = m_TokenAwards[TOKENS_GREATER_THAN_80PC_POSESSION];

    const float m = GetDifficultyBonus(gMatchData.m_Difficulty);
    // Goal and possession awards are scaled by difficulty, as is a win over the computer below;
    // draws, defeats and wins between humans are added unscaled. With amounts of 50 for goals, 100
    // for a win and 20 for range 1, a multiplier of 1.5 and ratings of 70 against 85, the total is
    // 50 * 1.5 + (100 + 20) * 1.5 = 255.
    float t = float(g + p) * m;

    if (gpSeason->m_State == 6 && gMatchData.m_GameMode == 1) {
        if (result.m_HomeGoals == result.m_AwayGoals) {
            t += float(m_TokenAwards[TOKENS_DRAW]);
        } else {
            const bool homeWon = result.m_HomeGoals > result.m_AwayGoals;
            const bool winnerHuman = homeWon ? homeHuman : awayHuman;
            if (!winnerHuman) {
                t += float(m_TokenAwards[TOKENS_LOSE]);
            } else if (homeHuman && awayHuman) {
                t += float(m_TokenAwards[TOKENS_WIN]);
            } else {
                int win = m_TokenAwards[TOKENS_WIN];
                const int winner = gStatsDatabase.GetTeamRating(homeWon ? result.m_HomeTeam : result.m_AwayTeam);
                const int loser = gStatsDatabase.GetTeamRating(homeWon ? result.m_AwayTeam : result.m_HomeTeam);
                if (winner < loser) {
                    // Ranges of ten rating points; a difference above 109
                    // takes the last range.
                    int k = (loser - winner) / 10;
                    if (k > 10) k = 10;
                    win += m_TokenAwards[TOKENS_SKILL_DIFFERENCE_RANGE_0 + k];
                }
                t += float(win) * m;
            }
        }
    }
    // Fractions are rounded up in the player's favour, 10.2 to 11, and once for the whole sum
    // rather than per award.
    if (t > 0) AddTokens(int(std::ceil(t)));

    UserProfile& profile = X5GameSettings::m_UserProfile;
    // Every home user is paired with every away user, so two users against one record two results.
    // GetPadUser gives 0 for a pad without a user and otherwise the user's index plus one, hence
    // the subtraction.
    for (int home = 0; home < MatchData::kPads; ++home) {
        if (gMatchData.GetPadTeam(home) != MatchData::PAD_TEAM_HOME) continue;
        const std::uint16_t homeUser = gMatchData.GetPadUser(home);
        if (homeUser == 0) continue;
        for (int away = 0; away < MatchData::kPads; ++away) {
            if (gMatchData.GetPadTeam(away) != MatchData::PAD_TEAM_AWAY) continue;
            const std::uint16_t awayUser = gMatchData.GetPadUser(away);
            if (awayUser == 0) continue;
            profile.RecordResultBetweenUsers(std::uint16_t(homeUser - 1), std::uint16_t(awayUser - 1), result.m_HomeGoals,
                                             result.m_AwayGoals);
        }
    }
}
