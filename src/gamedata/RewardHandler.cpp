#include "gamedata/RewardHandler.h"

RewardHandler gRewardHandler;
