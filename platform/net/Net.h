// Host stand-in for the console's network stack: BSD-style sockets, a
// resolver and select, with the console's error numbers kept per thread.
//
// Only the loopback network (127.0.0.0/8) is reachable: a connect to any
// other address fails as a refused connection would, and the resolver knows
// "localhost" and dotted addresses alone. Handles are below 256 so that they
// fit the stack's descriptor sets.
#pragma once

#include <cstddef>
#include <cstdint>

// The console's error numbers (its C library's numbering).
enum : int {
    KVO_NET_EINTR = 4,
    KVO_NET_EBADF = 9,
    KVO_NET_EAGAIN = 11,
    KVO_NET_ENOMEM = 12,
    KVO_NET_EINVAL = 22,
    KVO_NET_EMFILE = 24,
    KVO_NET_EPIPE = 32,
    KVO_NET_ECONNRESET = 104,
    KVO_NET_ESHUTDOWN = 110,
    KVO_NET_ECONNREFUSED = 111,
    KVO_NET_ECONNABORTED = 113,
    KVO_NET_ETIMEDOUT = 116,
    KVO_NET_EINPROGRESS = 119,
    KVO_NET_EALREADY = 120,
    KVO_NET_EADDRNOTAVAIL = 125,
    KVO_NET_ENOTCONN = 128,
};

enum : int {
    KVO_NET_AF_INET = 2,
    KVO_NET_SOCK_STREAM = 1,
    KVO_NET_SOL_SOCKET = 0xffff,
    KVO_NET_SO_ERROR = 0x1007,
    KVO_NET_SO_NBIO = 0x1009,  // 32-bit value: 1 non-blocking, 0 blocking
    KVO_NET_SHUT_RDWR = 2,
    KVO_NET_FD_SETSIZE = 256,
    KVO_NET_HOST_NOT_FOUND = 1,  // resolver error number
};

// The stack's IPv4 address record (16 bytes).
struct KvoNetSockaddrIn {
    std::uint8_t len;     // left 0
    std::uint8_t family;  // KVO_NET_AF_INET
    std::uint16_t port;   // network byte order
    std::uint32_t addr;   // network byte order
    std::uint8_t zero[8];
};
static_assert(sizeof(KvoNetSockaddrIn) == 16);

// 256 bits, one per handle: word handle / 32, bit handle % 32.
struct KvoNetFdSet {
    std::uint32_t bits[KVO_NET_FD_SETSIZE / 32];
};

struct KvoNetTimeval {
    long sec;
    long usec;
};

struct KvoNetHostent {
    const char* name;
    int addrtype;  // KVO_NET_AF_INET
    int length;    // 4
    char** addrList;  // null-terminated, each 4 bytes in network byte order
};

int kvoEENetSocket(int family, int type, int protocol);
int kvoEENetConnect(int s, const KvoNetSockaddrIn* addr, int addrlen);
int kvoEENetSend(int s, const void* buf, std::size_t len, int flags);
int kvoEENetRecv(int s, void* buf, std::size_t len, int flags);
int kvoEENetShutdown(int s, int how);
int kvoEENetClose(int s);
int kvoEENetAccept(int s, KvoNetSockaddrIn* addr, int* addrlen);
int kvoEENetSetsockopt(int s, int level, int option, const void* value, int length);
int kvoEENetGetsockopt(int s, int level, int option, void* value, int* length);
// nfds handles from 0 are looked at; a null time-out blocks. Returns the
// number of ready handles (the sets keep only those), 0 on time-out, -1.
int kvoEENetSelect(int nfds, KvoNetFdSet* read, KvoNetFdSet* write, KvoNetFdSet* except,
                   const KvoNetTimeval* timeout);
std::uint16_t kvoEENetHtons(std::uint16_t port);
// All ones when text is not a dotted address.
std::uint32_t kvoEENetInetAddr(const char* text);
// "localhost" and dotted addresses; null with the resolver's error set
// otherwise. The record is this thread's, valid until its next call.
const KvoNetHostent* kvoEENetGethostbyname(const char* name);

// This thread's error number and resolver error number.
int* __kvoEENetThreadErrno();
int* __kvoEENetThreadHErrno();

// Whether a network-order IPv4 address is on the loopback network.
bool kvoEENetIsLoopback(std::uint32_t addr);

// Descriptor set helpers.
inline void KvoNetFdZero(KvoNetFdSet* set) {
    for (std::uint32_t& w : set->bits) w = 0;
}
inline void KvoNetFdSetBit(int s, KvoNetFdSet* set) { set->bits[s / 32] |= 1u << (s % 32); }
inline bool KvoNetFdIsSet(int s, const KvoNetFdSet* set) { return (set->bits[s / 32] >> (s % 32)) & 1u; }
