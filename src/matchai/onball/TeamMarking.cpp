#include "matchai/onball/TeamMarking.h"

#include "match/AiTeam.h"

void* TeamMarking::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void TeamMarking::operator delete(void* block) noexcept { AiFree(block); }
void* TeamPassTracker::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void TeamPassTracker::operator delete(void* block) noexcept { AiFree(block); }

void TeamMarking::BindPlayers(AiTeam* opponents)
{
    marked.clear();
    if (opponents == nullptr) {
        return;
    }
    for (AiPlayer* p : opponents->players) {
        marked.push_back(p);
    }
}
