/*
 * Plays a server from memory: the callbacks find their MemoryTransport through the context's user
 * pointer, collect what is sent and hand out the reply from the position at.
 */
#include "online/soapbase/MemoryTransport.h"

#include <stdsoap2.h>

#include <cstring>

namespace VRAN_SOAP {

namespace {

MemoryTransport* TransportOf(struct soap* soap) { return static_cast<MemoryTransport*>(soap->user); }

SOAP_SOCKET MemoryOpen(struct soap* soap, const char*, const char*, int) {
    MemoryTransport* t = TransportOf(soap);
    // Reset before onConnect runs, so a reply set there is read from its first byte.
    t->at = 0;
    ++t->connects;
    if (t->onConnect) t->onConnect(*t);
    return 1;  // a socket that is never used as one
}

int MemorySend(struct soap* soap, const char* data, std::size_t length) {
    TransportOf(soap)->request.append(data, length);
    return SOAP_OK;
}

std::size_t MemoryRecv(struct soap* soap, char* data, std::size_t length) {
    MemoryTransport* t = TransportOf(soap);
    const std::size_t left = t->replySize - t->at;
    const std::size_t n = left < length ? left : length;
    // At the end of the reply n is 0, which ends the runtime's input; memcpy is then skipped, so
    // an empty reply may be null.
    if (n > 0) std::memcpy(data, t->reply + t->at, n);
    t->at += n;
    return n;
}

int MemoryClose(struct soap* soap) {
    soap->socket = SOAP_INVALID_SOCKET;
    return SOAP_OK;
}

}  // namespace

void InstallMemoryTransport(struct soap* soap, MemoryTransport* transport) {
    soap->user = transport;
    soap->fopen = MemoryOpen;
    soap->fsend = MemorySend;
    soap->frecv = MemoryRecv;
    soap->fclose = MemoryClose;
}

}  // namespace VRAN_SOAP
