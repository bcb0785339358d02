// The reward catalogue and the token awards. Their readers are not built
// yet: no reward is loaded.
#pragma once

class RewardHandler {
public:
    void LoadRewards(const char*) {}
    void LoadTokenAwards(const char*) {}
    // With no reward loaded, none is enabled.
    bool IsEnabled(int) const { return false; }
    void DisableReward(int) {}
};

extern RewardHandler gRewardHandler;
