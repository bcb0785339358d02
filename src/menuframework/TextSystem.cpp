/*
 * Accepts a mode and a text block and does nothing with either.
 */
#include "menuframework/TextSystem.h"

void InitialiseTextSystem(TextSystemMode, char*) {}
