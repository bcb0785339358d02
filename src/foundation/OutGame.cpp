/*
 * Holds the one shared flag, false until something sets it.
 */
#include "foundation/OutGame.h"

bool gIsOutGame = false;
