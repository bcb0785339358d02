#include "gamedata/CheatHandler.h"

CheatHandler gCheatHandler;
