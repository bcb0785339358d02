#include "presentation/ReplayBuffer.h"

void ReplayBuffer::Reset() {}
