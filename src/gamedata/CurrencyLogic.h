// The game currency: which one (by edition and language), conversion of the
// shipped amounts (pounds) into it, rounding to sensible steps, display text,
// and the value, value-range and bid tables.
#pragma once

#include <cstdint>

class Match;
class UnicodeString;

class CurrencyLogic {
public:
    static constexpr int kCurrencies = 7;

    // Sets m_GameCurrency from the edition and the language.
    static void ChooseGameCurrency(int gameVersion, int language);
    // Builds the player value table (at the database load).
    static void BuildValueTables();

    static std::uint32_t ConvertToGameCurrency(std::uint32_t amount, bool round);
    static std::uint32_t ConvertFromGameCurrency(std::uint32_t amount);
    static std::uint32_t RoundMonetaryValue(std::uint32_t amount);
    static void GetDisplayValue(unsigned int amount, UnicodeString& text, bool round);
    static void GetShortDisplayValue(unsigned int amount, UnicodeString& text, int decimals);
    static void GetCurrencySymbol(UnicodeString& text);
    // Range 0-7 of the player search, bound 0 lower and 1 upper (range 7
    // has a lower bound only).
    static std::uint32_t GetValueRange(signed char range, signed char bound);
    // Position 0 keepers, 1-2 defenders, 3-4 midfielders, 5 strikers (any
    // other 0); step 0-15.
    static std::uint32_t GetPlayerValueStep(int position, int step);
    static std::uint32_t GetDefaultBankBalance();
    // The starting balance of a team by its rating, converted unrounded.
    static std::uint32_t GetInitialBankBalance(short team);
    // The human team's starting balance in the chosen game currency.
    static std::uint32_t GetBaseBankBalance();
    static float GetExchangeRate(int currency);
    // Adds amount to a sum of money, held at 2^32 - 1 (balances and totals).
    static void AddHeld(std::uint32_t& sum, std::uint32_t amount) {
        sum = amount > UINT32_MAX - sum ? UINT32_MAX : sum + amount;
    }

    // Match-day money of one season match: the gate money by the home
    // team's rating and the competition, added to the home team's balance
    // and to *total, then both teams' wages paid. Nothing for a competition
    // that earns no gate money.
    static void CalculateMatchIncome(const Match* match, std::uint32_t* total);
    // The same, counted into *total from a fresh total.
    static void AddMatchIncome(const Match* match, std::uint32_t* total);

    static int m_GameCurrency;
    // Per currency, seven {upper limit, step} pairs for bids.
    static const std::int32_t m_BidRanges[kCurrencies][7][2];
};
