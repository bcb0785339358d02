#include "platform/net/LoopbackSocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace LoopbackNet {

namespace {

sockaddr_in LoopbackAddress(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

void SetNonBlocking(int s)
{
    int flags = fcntl(s, F_GETFL, 0);
    fcntl(s, F_SETFL, flags | O_NONBLOCK);
}

void SetNoDelay(int s)
{
    int one = 1;
    setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

}  // namespace

bool IsLoopbackAddress(const char* text) { return text != nullptr && std::strcmp(text, kLoopbackAddress) == 0; }

int Listen(const char* address, std::uint16_t port, std::uint16_t* boundPort)
{
    if (!IsLoopbackAddress(address)) return -1;
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = LoopbackAddress(port);
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(s, 16) != 0) {
        close(s);
        return -1;
    }
    // With port 0 the system picks the port at bind, so the real number has to be read back from
    // the socket.
    socklen_t len = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    if (boundPort) *boundPort = ntohs(a.sin_port);
    SetNonBlocking(s);
    return s;
}

int Accept(int listenSocket)
{
    int s = accept4(listenSocket, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (s >= 0) SetNoDelay(s);
    return s;
}

int Connect(std::uint16_t port, int timeoutMs)
{
    int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (s < 0) return -1;
    sockaddr_in a = LoopbackAddress(port);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // A non-blocking connect normally reports EINPROGRESS and completes later; other errors
        // are final.
        if (errno != EINPROGRESS) {
            close(s);
            return -1;
        }
        pollfd p{s, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // A failed connect also makes the socket writable, so SO_ERROR must be read to tell
        // success from refusal.
        if (poll(&p, 1, timeoutMs < 0 ? 0 : timeoutMs) != 1 ||
            getsockopt(s, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            close(s);
            return -1;
        }
    }
    SetNoDelay(s);
    return s;
}

bool SendAll(int socket, const void* data, std::size_t size)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the process.
        ssize_t n = send(socket, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd w{socket, POLLOUT, 0};
                // The five seconds apply to each wait, not to the whole transfer. On false, part
                // of the data may already have been sent.
                if (poll(&w, 1, 5000) != 1) return false;
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool ReadAvailable(int socket, std::vector<std::uint8_t>& into)
{
    std::uint8_t chunk[4096];
    for (;;) {
        ssize_t n = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            into.insert(into.end(), chunk, chunk + n);
            continue;
        }
        // The peer has closed, but bytes received earlier in this call are already in the vector
        // and still count.
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

bool WaitReadable(int socket, int timeoutMs)
{
    pollfd p{socket, POLLIN, 0};
    // A close or an error also ends the wait with true; the next read tells which it was.
    return poll(&p, 1, timeoutMs) == 1;
}

void Close(int socket)
{
    if (socket >= 0) close(socket);
}

}  // namespace LoopbackNet
