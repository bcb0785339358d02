// Money a human club wins in the career: the prize and entry money of a
// tie or a promotion rule, and the match-day bonus.
#pragma once

#include <cstdint>

namespace CareerMoney {

// A competition's description amount in thousands, in the game currency.
std::uint32_t FromThousands(unsigned thousands);
// Prize money to a human club: the money story (text 740), the bank
// balance, the money record's prize line and the season's prize total.
void PayPrizeMoney(unsigned team, std::uint32_t amount);
// The money record's prize and bonus line: latest amount and totals.
void RecordPrizeIncome(std::uint32_t amount);

}  // namespace CareerMoney
