/*
 * Turns a competition's thousands into game currency and books a prize as a news story, a bank
 * balance change, an income record and a season total together, so callers must not book any of
 * these again.
 */
#include "career/CareerMoney.h"

#include "career/NewsManager.h"
#include "gamedata/CurrencyLogic.h"
#include "gamedata/SeasonStatistics.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/TransfersMarket.h"

namespace CareerMoney {

std::uint32_t FromThousands(unsigned thousands) {
    // Multiplied in 32 bits, so 250 goes in as 250000 and anything above 4294967 thousand would
    // wrap.
    return CurrencyLogic::ConvertToGameCurrency(std::uint32_t(thousands) * 1000u, true);
}

void RecordPrizeIncome(std::uint32_t amount) {
    TransfersManager::m_financialInfo.Record(FinancialInfo::PRIZE_MONEY, amount, true);
}

void PayPrizeMoney(unsigned team, std::uint32_t amount) {
    auto* story = new CompetitionBigNewsStory;
    NewsStoryGenerators::GenerateMoneyStory(*story, 740, amount);
    NewsManager::AddStory(story);
    gStatsDatabase.AddToTeamBankBalance(short(team), amount);
    RecordPrizeIncome(amount);
    gSeasonStatistics.m_PrizeMoney += amount;
}

}  // namespace CareerMoney
