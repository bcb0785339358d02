/*
 * The one method has an empty body, so calling it changes nothing.
 */
#include "presentation/Replayable.h"

void Replayable::AllocateSnapshotBuffers() {}
