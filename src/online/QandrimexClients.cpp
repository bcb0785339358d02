/*
 * Gives the discard call an empty body, so it changes nothing.
 */
#include "online/QandrimexClients.h"

void QandrimexClients::DiscardAllClients() {}
