#include "matchai/onball/TackleBrain.h"

#include "match/AiObject.h"

void* BaseTackleBrain::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void BaseTackleBrain::operator delete(void* block) noexcept { AiFree(block); }

void BaseTackleBrain::OnActionEnded(BaseTackleBrain* brain)
{
    if (brain != nullptr) {
        brain->attempt = 0;
    }
}
