// The SOAP runtime's socket layer over the console's network stack: connect,
// send and receive with time-outs built on select, and the stack's error
// numbers in the form the runtime expects. InstallSoapNetHooks routes a
// runtime context's connection work through it.
#pragma once

#include "platform/net/Net.h"

struct soap;

namespace VRAN_SOAP {

int SoapNetSocket(int family, int type, int protocol);
// A null time-out blocks. -1 with the error number set on failure (the
// socket may be left non-blocking: the caller closes it).
int SoapNetConnect(int s, const KvoNetSockaddrIn* addr, int length, const KvoNetTimeval* timeout);
// -1 with EAGAIN when the time-out passes first.
int SoapNetSend(int s, const void* buffer, std::size_t length, int flags, const KvoNetTimeval* timeout);
int SoapNetRecv(int s, void* buffer, std::size_t length, int flags, const KvoNetTimeval* timeout);
// Shutdown then close, whatever the shutdown returned; the close's result.
int SoapNetClose(int s, int how);
std::uint16_t SoapNetHtons(std::uint16_t port);
std::uint32_t SoapNetInetAddr(const char* text);
const KvoNetHostent* SoapNetGetHostByName(const char* name);
int SoapNetHostErrno();
// This thread's error number, translated in place for the runtime.
int* SoapNetErrno();
int SoapNetAccept(int s, KvoNetSockaddrIn* addr, int* length);

// Bounds of one call on the wire, besides the runtime's own.
struct TransferLimits {
    int transferSeconds = 30;            // the whole reply, from the connect on
    std::size_t maxStartTag = 16 * 1024;  // a longer start tag ends the reply
    int maxNesting = 64;                  // deeper elements end the reply
};

// The context's open, send, receive and close go through this layer; the
// hooks' state is a plugin of the context, released with it.
void InstallSoapNetHooks(struct soap* soap, const TransferLimits& limits);

}  // namespace VRAN_SOAP
