// The budget of person models per level of detail: four levels.
#pragma once

constexpr int kLodModelLevels = 4;

// Makes the budget table exactly four entries long, all zero (start-up).
void ResetLodModelLimits();
// Sets the limit of a level (0 to 3); other levels are ignored.
void SetLodModelLimit(int level, int limit);
int GetLodModelLimit(int level);
