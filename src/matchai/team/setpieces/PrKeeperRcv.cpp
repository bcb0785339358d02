#include "matchai/team/setpieces/PrKeeperRcv.h"

PrKeeperRcv::PrKeeperRcv(AiCharacter* owner) : PrReceiver(owner) { SetClass(kClassId); }
