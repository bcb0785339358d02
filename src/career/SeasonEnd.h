// The rules of a season's end that the career's screens show in their own
// words: what a final league place earns and who is old enough to retire.
#pragma once

#include <cstdint>

namespace SeasonEndRules {

// The prize in pounds for an overall league place (0 the top division's
// champion, the count running on down the divisions): 10,000,000 for the
// champion, then 9,100,000 less 100,000 a place; nothing past place 91.
std::int32_t FinalPlaceAmount(int place);
// Whether a player of that age and ability (the byte of his ability record)
// retires: from 30 the bar rises 7 a year to 42 at 35, then 2 x age - 23;
// at 49 everyone goes.
bool Retires(int age, int ability);

}  // namespace SeasonEndRules
