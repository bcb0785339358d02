/*
 * Routes AiHeapObject storage through AiAlloc and AiFree; being noexcept, new yields null if
 * allocation does.
 */
#include "matchai/team/TeamComponents.h"

#include "match/AiBehaviourBases.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"

#include <cmath>

void* AiHeapObject::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void AiHeapObject::operator delete(void* block) noexcept { AiFree(block); }
