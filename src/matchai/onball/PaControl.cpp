#include "matchai/onball/PaControl.h"

PaControl::PaControl(AiCharacter* owner) : PaOneTime(owner) { SetClass(kClassId); }
