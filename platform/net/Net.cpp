/*
 * Maps the console's socket calls onto the host's, keeping to the loopback network. Each call
 * checks its handle and arguments, runs the host call and returns -1 on failure, with the error
 * number translated and stored for the calling thread. Handles are the host's own descriptors,
 * limited to those that fit the 256-bit sets which select turns into a poll list and back. Ports
 * and addresses stay in network byte order throughout.
 */
#include "platform/net/Net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Set on failure and not cleared by a later success, so it means something only after a call has
// returned -1.
thread_local int tErrno = 0;
thread_local int tHErrno = 0;

// The host's error number in the console's numbering.
int ConsoleErrno(int host) {
    // The numberings overlap with different meanings: ETIMEDOUT is 110 on Linux, which the console
    // reads as ESHUTDOWN, so it must become 116. Numbers not listed pass unchanged.
    switch (host) {
    case EINTR: return KVO_NET_EINTR;
    case EBADF: return KVO_NET_EBADF;
    case EAGAIN: return KVO_NET_EAGAIN;
    case ENOMEM: return KVO_NET_ENOMEM;
    case EINVAL: return KVO_NET_EINVAL;
    case EMFILE: return KVO_NET_EMFILE;
    case EPIPE: return KVO_NET_EPIPE;
    case ECONNRESET: return KVO_NET_ECONNRESET;
    case ESHUTDOWN: return KVO_NET_ESHUTDOWN;
    case ECONNREFUSED: return KVO_NET_ECONNREFUSED;
    case ECONNABORTED: return KVO_NET_ECONNABORTED;
    case ETIMEDOUT: return KVO_NET_ETIMEDOUT;
    case EINPROGRESS: return KVO_NET_EINPROGRESS;
    case EALREADY: return KVO_NET_EALREADY;
    case EADDRNOTAVAIL: return KVO_NET_EADDRNOTAVAIL;
    case ENOTCONN: return KVO_NET_ENOTCONN;
    default: return host;
    }
}

int Fail() {
    // Must run straight after the failed host call, before another library call can overwrite
    // errno.
    tErrno = ConsoleErrno(errno);
    return -1;
}

// For errors found here without a host call; the number is already in the console's numbering and
// must not be translated again.
int FailWith(int consoleErrno) {
    tErrno = consoleErrno;
    return -1;
}

bool ValidHandle(int s) { return s >= 0 && s < KVO_NET_FD_SETSIZE; }

}  // namespace

// The address is in network order, so it is swapped before its top byte is tested. The whole of
// 127.x.x.x passes, not just 127.0.0.1.
bool kvoEENetIsLoopback(std::uint32_t addr) { return (ntohl(addr) >> 24) == 127; }

int kvoEENetSocket(int family, int type, int protocol) {
    if (family != KVO_NET_AF_INET || type != KVO_NET_SOCK_STREAM) return FailWith(KVO_NET_EINVAL);
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, protocol);
    if (s < 0) return Fail();
    // A descriptor of 256 or more would index past the descriptor sets, so it is closed and
    // reported as too many open files.
    if (!ValidHandle(s)) {
        ::close(s);
        return FailWith(KVO_NET_EMFILE);
    }
    return s;
}

int kvoEENetConnect(int s, const KvoNetSockaddrIn* addr, int addrlen) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    if (addr == nullptr || addrlen < static_cast<int>(sizeof(KvoNetSockaddrIn)) ||
        addr->family != KVO_NET_AF_INET)
        return FailWith(KVO_NET_EINVAL);
    // Only this machine's own network is there.
    if (!kvoEENetIsLoopback(addr->addr)) return FailWith(KVO_NET_ECONNREFUSED);
    sockaddr_in host{};
    host.sin_family = AF_INET;
    host.sin_port = addr->port;
    host.sin_addr.s_addr = addr->addr;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&host), sizeof host) != 0) return Fail();
    return 0;
}

int kvoEENetSend(int s, const void* buf, std::size_t len, int flags) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    // The result may be less than len, and the caller sends the rest. MSG_NOSIGNAL makes a closed
    // peer an EPIPE error instead of a signal.
    const ssize_t n = ::send(s, buf, len, flags | MSG_NOSIGNAL);
    return n < 0 ? Fail() : static_cast<int>(n);
}

int kvoEENetRecv(int s, void* buf, std::size_t len, int flags) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    const ssize_t n = ::recv(s, buf, len, flags);
    // Zero is not an error: for a non-empty buffer it means that the peer has closed its side.
    return n < 0 ? Fail() : static_cast<int>(n);
}

int kvoEENetShutdown(int s, int how) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    return ::shutdown(s, how) != 0 ? Fail() : 0;
}

int kvoEENetClose(int s) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    return ::close(s) != 0 ? Fail() : 0;
}

int kvoEENetAccept(int s, KvoNetSockaddrIn* addr, int* addrlen) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    sockaddr_in host{};
    socklen_t length = sizeof host;
    const int c = ::accept4(s, reinterpret_cast<sockaddr*>(&host), &length, SOCK_CLOEXEC);
    if (c < 0) return Fail();
    if (!ValidHandle(c)) {
        ::close(c);
        return FailWith(KVO_NET_EMFILE);
    }
    // If the caller's record is missing or too small, it is left untouched and the connection is
    // still returned.
    if (addr != nullptr && addrlen != nullptr && *addrlen >= static_cast<int>(sizeof *addr)) {
        std::memset(addr, 0, sizeof *addr);
        addr->family = KVO_NET_AF_INET;
        addr->port = host.sin_port;
        addr->addr = host.sin_addr.s_addr;
        *addrlen = sizeof *addr;
    }
    return c;
}

int kvoEENetSetsockopt(int s, int level, int option, const void* value, int length) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    if (level != KVO_NET_SOL_SOCKET || option != KVO_NET_SO_NBIO || value == nullptr || length != 4)
        return FailWith(KVO_NET_EINVAL);
    std::int32_t on;
    // Copied bytewise because value need not be aligned for a 32-bit read.
    std::memcpy(&on, value, 4);
    const int flags = ::fcntl(s, F_GETFL);
    if (flags < 0) return Fail();
    // Changes the one flag and keeps the others that were just read.
    return ::fcntl(s, F_SETFL, on != 0 ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK)) != 0 ? Fail() : 0;
}

int kvoEENetGetsockopt(int s, int level, int option, void* value, int* length) {
    if (!ValidHandle(s)) return FailWith(KVO_NET_EBADF);
    if (level != KVO_NET_SOL_SOCKET || option != KVO_NET_SO_ERROR || value == nullptr ||
        length == nullptr || *length < 4)
        return FailWith(KVO_NET_EINVAL);
    int pending = 0;
    socklen_t size = sizeof pending;
    // Reading SO_ERROR also clears it on the host, so a second query returns 0. This is how the
    // outcome of a non-blocking connect is learned.
    if (::getsockopt(s, SOL_SOCKET, SO_ERROR, &pending, &size) != 0) return Fail();
    const std::int32_t console = pending != 0 ? ConsoleErrno(pending) : 0;
    std::memcpy(value, &console, 4);
    *length = 4;
    return 0;
}

int kvoEENetSelect(int nfds, KvoNetFdSet* read, KvoNetFdSet* write, KvoNetFdSet* except,
                   const KvoNetTimeval* timeout) {
    // The upper limit also keeps the poll list below from overflowing, as each handle adds at most
    // one entry.
    if (nfds < 0 || nfds > KVO_NET_FD_SETSIZE) return FailWith(KVO_NET_EINVAL);
    pollfd fds[KVO_NET_FD_SETSIZE];
    int count = 0;
    for (int s = 0; s < nfds; ++s) {
        short events = 0;
        if (read != nullptr && KvoNetFdIsSet(s, read)) events |= POLLIN;
        if (write != nullptr && KvoNetFdIsSet(s, write)) events |= POLLOUT;
        if (except != nullptr && KvoNetFdIsSet(s, except)) events |= POLLPRI;
        // One entry carries all that is asked of a handle; handles in none of the sets are left
        // out.
        if (events != 0) fds[count++] = pollfd{s, events, 0};
    }
    int ms = -1;
    if (timeout != nullptr) {
        if (timeout->sec < 0 || timeout->usec < 0) return FailWith(KVO_NET_EINVAL);
        // Microseconds are rounded up, so 1 becomes 1 ms and not 0, which would return without
        // waiting. One second and 500 microseconds give 1001.
        const long long total = timeout->sec * 1000LL + (timeout->usec + 999) / 1000;
        ms = total > 0x7fffffff ? 0x7fffffff : static_cast<int>(total);
    }
    const int n = ::poll(fds, count, ms);
    // Returning before the sets are cleared leaves them as the caller filled them.
    if (n < 0) return Fail();
    // The sets can be emptied now because the events field of each entry still holds what was
    // asked.
    if (read != nullptr) KvoNetFdZero(read);
    if (write != nullptr) KvoNetFdZero(write);
    if (except != nullptr) KvoNetFdZero(except);
    int ready = 0;
    for (int i = 0; i < count; ++i) {
        const short r = fds[i].revents;
        if (r == 0) continue;
        // Counts handles, not bits: one that is both readable and writable adds 1.
        ++ready;
        // A closed or failed socket is ready for whatever was asked: the
        // next call on it reports what happened.
        const bool broken = (r & (POLLERR | POLLHUP | POLLNVAL)) != 0;
        // Testing the requested events keeps a broken socket out of sets it was not in.
        if (read != nullptr && (fds[i].events & POLLIN) && ((r & POLLIN) || broken))
            KvoNetFdSetBit(fds[i].fd, read);
        if (write != nullptr && (fds[i].events & POLLOUT) && ((r & POLLOUT) || broken))
            KvoNetFdSetBit(fds[i].fd, write);
        // Urgent data alone counts here; a hang-up or an error does not set this bit.
        if (except != nullptr && (fds[i].events & POLLPRI) && (r & POLLPRI)) KvoNetFdSetBit(fds[i].fd, except);
    }
    return ready;
}

std::uint16_t kvoEENetHtons(std::uint16_t port) { return htons(port); }

std::uint32_t kvoEENetInetAddr(const char* text) {
    in_addr a{};
    if (text == nullptr || ::inet_pton(AF_INET, text, &a) != 1) return 0xffffffffu;
    return a.s_addr;
}

const KvoNetHostent* kvoEENetGethostbyname(const char* name) {
    // The returned record points at these thread-local objects, which is why they outlive the call
    // and why the thread's next successful lookup overwrites them.
    thread_local std::uint32_t address;
    thread_local char* list[2];
    thread_local KvoNetHostent entry;
    std::uint32_t a = 0xffffffffu;
    if (name != nullptr && std::strcmp(name, "localhost") == 0)
        a = htonl(0x7f000001u);
    else if (name != nullptr)
        a = kvoEENetInetAddr(name);
    if (a == 0xffffffffu) {
        tHErrno = KVO_NET_HOST_NOT_FOUND;
        return nullptr;
    }
    address = a;
    list[0] = reinterpret_cast<char*>(&address);
    list[1] = nullptr;
    // The name pointer is the caller's own and is not copied, so that string must live as long as
    // the record is used.
    entry = KvoNetHostent{name, KVO_NET_AF_INET, 4, list};
    return &entry;
}

// Hands out the address, so the caller can reset the number as well as read it; it refers to the
// calling thread's copy.
int* __kvoEENetThreadErrno() { return &tErrno; }
int* __kvoEENetThreadHErrno() { return &tHErrno; }
