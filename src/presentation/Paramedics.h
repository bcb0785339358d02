// The paramedics who carry an injured player off.
//
// This first version builds no paramedics: they are never ready.
#pragma once

// Whether the paramedics' models are built and can walk on.
int AreParamedicsReady();
