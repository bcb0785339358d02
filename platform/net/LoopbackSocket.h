// Host TCP sockets for the network kit's relay client and the relay server.
// Only the loopback address is served: a bind or connect to anything else
// is refused, so a session never leaves this machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace LoopbackNet {

// The one address served.
constexpr const char* kLoopbackAddress = "127.0.0.1";
bool IsLoopbackAddress(const char* text);

// Listens on address:port (port 0: any free port). Returns the socket or
// -1 (any address but the loopback one is refused); the port bound goes to
// *boundPort.
int Listen(const char* address, std::uint16_t port, std::uint16_t* boundPort);
// Accepts one waiting connection (non-blocking socket), or -1.
int Accept(int listenSocket);
// Connects to 127.0.0.1:port within timeoutMs; the socket or -1.
int Connect(std::uint16_t port, int timeoutMs);
// Sends every byte (blocking); false when the peer has gone.
bool SendAll(int socket, const void* data, std::size_t size);
// Appends what has arrived without waiting; false once the peer has closed
// or the socket failed.
bool ReadAvailable(int socket, std::vector<std::uint8_t>& into);
// Waits up to timeoutMs for bytes (or the close) on the socket.
bool WaitReadable(int socket, int timeoutMs);
void Close(int socket);

}  // namespace LoopbackNet
