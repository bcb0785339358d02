#include "match/PadInputState.h"

#include "match/AiObject.h"

void PadInputState::AttachPlayer(AiPlayer* controlled)
{
    player = controlled;
    attachTime = controlled != nullptr ? AiNow() : -1.0f;
}
