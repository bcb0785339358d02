#include "presentation/Paramedics.h"

int AreParamedicsReady() { return 0; }
