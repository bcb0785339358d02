#include "people/LodModelLimits.h"

namespace {
int s_LodModelLimits[kLodModelLevels] = {};
}

void ResetLodModelLimits() {
    for (int& limit : s_LodModelLimits) limit = 0;
}

void SetLodModelLimit(int level, int limit) {
    if (level >= 0 && level < kLodModelLevels) s_LodModelLimits[level] = limit;
}

int GetLodModelLimit(int level) {
    return level >= 0 && level < kLodModelLevels ? s_LodModelLimits[level] : 0;
}
