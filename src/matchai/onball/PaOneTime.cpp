#include "matchai/onball/PaOneTime.h"

#include "match/AiClassRegistry.h"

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
    return IsA(action, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(action)->KeepsBall() : 0;
}

int PaOneTime::CountsAsTouchOf(const AiPlayerAction* action)
{
    return IsA(action, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(action)->CountsAsTouch() : 1;
}

AiPlayer* PaOneTime::ReceiverOf(const AiPlayerAction* action)
{
    return IsA(action, AiClassId::PAONETIME) != 0 ? static_cast<const PaOneTime*>(action)->receiver : nullptr;
}
