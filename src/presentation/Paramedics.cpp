/*
 * Holds one flag, 0 at start, storing any nonzero value as 1.
 */
#include "presentation/Paramedics.h"

namespace {

int s_Ready = 0;

}  // namespace

int AreParamedicsReady() { return s_Ready; }

void SetParamedicsReady(int ready) { s_Ready = ready != 0 ? 1 : 0; }
