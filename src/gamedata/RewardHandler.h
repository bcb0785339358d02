// The reward shop: the catalogue read from "RewardStructure/Rewards.xml",
// the token amounts of "RewardStructure/TokenAwards.xml" and the token
// balance. The profile saves the balance and the purchased rewards; other
// parts ask IsEnabled whether a reward is active, and the stadium, team and
// competition lists whether their entries are unlocked.
#pragma once

#include "gamedata/RewardNames.h"

#include <cstdint>
#include <set>
#include <vector>

class UserProfile;

class Reward {
public:
    enum Type : int { TYPE_INVALID = -1, PERMANENT_ENABLED = 0, PERMANENT_TOGGLEABLE = 1, TEMPORARY = 2 };

    RewardNames::Id GetId() const { return m_Id; }
    int GetType() const { return m_Type; }
    int GetCost() const { return m_Cost; }
    int GetFullNameTextID() const { return m_FullNameTextId; }
    int GetDescriptionTextID() const { return m_DescriptionTextId; }
    const std::set<int>& GetDependencies() const { return m_Dependencies; }
    const std::set<int>& GetStadiumIds() const { return m_StadiumIds; }
    const std::set<int>& GetTeamIds() const { return m_TeamIds; }
    const std::set<int>& GetCompetitionIds() const { return m_CompetitionIds; }
    // -1 when the reward belongs to no toggle group.
    int GetToggleGroup() const { return m_ToggleGroup; }
    bool IsPurchased() const { return m_Purchased; }
    bool IsEnabled() const { return m_Enabled; }

    void SetPurchased(bool purchased) { m_Purchased = purchased; }
    // Only for a purchased reward: sets the enabled flag and makes the
    // reward's stadiums available or unavailable; enabling
    // "EverythingAvailable" enables everything.
    void SetEnabled(bool enabled);

private:
    friend class RewardHandler;

    // The flag and the stadiums' availability, nothing else.
    void SetEnabledState(bool enabled);

    RewardNames::Id m_Id = RewardNames::Invalid;
    int m_Type = TYPE_INVALID;
    int m_Cost = 0;
    std::set<int> m_Dependencies;
    int m_FullNameTextId = -1;
    int m_DescriptionTextId = -1;
    std::set<int> m_StadiumIds;
    std::set<int> m_TeamIds;
    std::set<int> m_CompetitionIds;
    int m_ToggleGroup = -1;
    bool m_Purchased = false;
    bool m_Enabled = false;
};

// The token amounts, in the file's order.
enum TokenAward : int {
    // "INGAME_EVENTS"
    TOKENS_SCORE_GREATER_THAN_3_GOALS,
    TOKENS_SCORE_GREATER_THAN_5_GOALS,
    TOKENS_SCORE_GREATER_THAN_10_GOALS,
    TOKENS_GREATER_THAN_80PC_POSESSION,
    TOKENS_CAREER_SPEND_5_MILLION,
    TOKENS_CAREER_SPEND_10_MILLION,
    // "EXHIBITION_MATCH"
    TOKENS_WIN,
    TOKENS_DRAW,
    TOKENS_LOSE,
    TOKENS_SKILL_DIFFERENCE_RANGE_0,  // eleven ranges, "RANGE_0" to "RANGE_10"
    TOKENS_SKILL_DIFFERENCE_RANGE_10 = TOKENS_SKILL_DIFFERENCE_RANGE_0 + 10,
    // "SEASON"
    TOKENS_DOMESTIC_LEAGUE,
    TOKENS_DOMESTIC_CUP,
    TOKENS_COMMUNITY_SHIELD,
    TOKENS_WORLD_CLUB_CUP,
    TOKENS_ASIA_OCEANIA_CLUB_CUP,
    TOKENS_AMERICAS_CLUB_CUP,
    TOKENS_EURO_SUPER_LEAGUE,
    TOKENS_EURO_CLUB_CUP,
    TOKENS_INTER_EURO_CUP,
    TOKENS_EURO_SUPER_CUP,
    // "COMPETITIONS"
    TOKENS_CUP_WORLD,
    TOKENS_CUP_SOUTH_AMERICAN,
    TOKENS_CUP_NORTH_AMERICAN,
    TOKENS_CUP_AFRICAN,
    TOKENS_CUP_ASIAN,
    TOKENS_CUP_OCEANIA,
    TOKENS_EURO_CHAMPIONSHIPS,
    // "SPECIALS"
    TOKENS_TIME_WARP_CUP,
    TOKENS_TIME_WARP_LEAGUE,
    TOKENS_TIME_WARP_INTERNATIONAL_CUP,
    TOKENS_SUPER_TEAM_LEAGUE,
    TOKENS_CUSTOM_CUP,
    TOKENS_CUSTOM_LEAGUE,
    TOKEN_AWARD_COUNT
};

// What the end of a match tells the token awards.
struct EndOfMatchResult {
    int m_HomeGoals = 0;
    int m_AwayGoals = 0;
    std::uint32_t m_HomePossession = 0;  // the two possession counts
    std::uint32_t m_AwayPossession = 0;
    short m_HomeTeam = -1;
    short m_AwayTeam = -1;
    // Pads changed sides or users during the match.
    bool m_PadsChanged = false;
};

class RewardHandler {
public:
    RewardHandler();

    // Read at start-up. The catalogue (the amounts) is replaced by the
    // file's; a file that cannot be read gives an empty one (zeros).
    void LoadRewards(const char* path);
    void LoadTokenAwards(const char* path);

    // False when no reward has the id.
    bool IsEnabled(RewardNames::Id id) const;
    Reward* GetReward(RewardNames::Id id);
    const Reward* GetReward(RewardNames::Id id) const;
    Reward* GetReward(int index);
    int GetNumberOfRewards() const { return int(m_Rewards.size()); }
    // Types 0 and 1.
    int GetNumberOfPermanentRewards() const;
    std::int32_t GetCurrentAmountOfKOBTokens() const { return m_TokenBalance; }
    bool CanAffordReward(RewardNames::Id id) const;
    // The multiplier of difficulty 0-3; 0.0 for any other.
    float GetDifficultyBonus(int difficulty) const;
    int GetTokenAward(TokenAward award) const;

    // True when no reward lists the id, else when a reward that lists it is
    // enabled.
    bool IsStadiumUnlocked(int id) const;
    bool IsTeamUnlocked(short id) const;
    bool IsCompetitionUnlocked(unsigned short id) const;

    // The balance stays within the 32-bit range.
    void AddTokens(int amount);
    void PurchaseReward(RewardNames::Id id);
    void EnableReward(RewardNames::Id id);
    void DisableReward(RewardNames::Id id);
    void EnableCheat(RewardNames::Id id);
    void EnableEverything();
    // Every stadium that IsStadiumUnlocked accepts becomes available.
    void ApplyStadiumUnlocks();

    // Stores the balance and the purchased rewards that are not temporary
    // in the profile.
    void SaveToProfile();
    // After a saved profile was loaded: the balance, and the purchased
    // rewards (those that are always on enabled again).
    void RestoreFromProfile(const UserProfile& profile);

    // The tokens for a match just ended (outside network matches), and the
    // results between the users who played; from the match data's pads,
    // difficulty and game mode.
    void AwardEndOfMatchTokens(const EndOfMatchResult& result);

private:
    std::vector<Reward> m_Rewards;
    int m_TokenAwards[TOKEN_AWARD_COUNT] = {};
    float m_DifficultyBonus[4] = {};
    std::int32_t m_TokenBalance = 0;
};

extern RewardHandler gRewardHandler;
