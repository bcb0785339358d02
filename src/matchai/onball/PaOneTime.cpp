#include "matchai/onball/PaOneTime.h"

#include "match/AiClassRegistry.h"

namespace {

// The action as a one-time action, null when it is none.
const PaOneTime* AsOneTime(const AiPlayerAction* action)
{
    return IsA(action, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(action) : nullptr;
}

}  // namespace

PaOneTime::PaOneTime(AiCharacter* owner) : AiPlayerAction(owner) { SetClass(AiClassId::PAONETIME); }

int PaOneTime::KeepsBall() const
{
    if (modeWord != 1) {
        return 0;
    }
    return (oneTimeFlags & (kKeepsBallAfterContact | kKeepsBallOnDeflection)) != 0 ? 1 : 0;
}

int PaOneTime::KeepsBallOf(const AiPlayerAction* action)
{
    const PaOneTime* oneTime = AsOneTime(action);
    return oneTime != nullptr ? oneTime->KeepsBall() : 0;
}

int PaOneTime::CountsAsTouchOf(const AiPlayerAction* action)
{
    const PaOneTime* oneTime = AsOneTime(action);
    return oneTime != nullptr ? oneTime->CountsAsTouch() : 1;
}

AiPlayer* PaOneTime::ReceiverOf(const AiPlayerAction* action)
{
    const PaOneTime* oneTime = AsOneTime(action);
    return oneTime != nullptr ? oneTime->receiver : nullptr;
}
