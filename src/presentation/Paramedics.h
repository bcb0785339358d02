// The paramedics who carry an injured player off.
//
// This first version builds no paramedics of its own: they are ready only
// once whoever builds their models says so.
#pragma once

// Whether the paramedics' models are built and can walk on.
int AreParamedicsReady();
// Called by the builder of the paramedics' models when they are built (1)
// or released (0).
void SetParamedicsReady(int ready);
