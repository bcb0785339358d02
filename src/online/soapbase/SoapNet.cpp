/*
 * Carries the runtime's HTTP traffic over the kvoEENet sockets. InstallSoapNetHooks puts Open,
 * Send, Recv, Close and two header callbacks into a context, and a plugin keeps their common
 * HookState. Open starts the deadline and resets the scan of the reply; Recv then checks both as
 * blocks arrive. The SoapNet functions beneath add time-outs to the plain socket calls and adjust
 * error numbers.
 */
#include "online/soapbase/SoapNet.h"

#include <stdsoap2.h>

#include <chrono>
#include <cstring>

namespace VRAN_SOAP {

int SoapNetSocket(int family, int type, int protocol) { return kvoEENetSocket(family, type, protocol); }

// With a time-out the socket is made non-blocking, the connect is started and its end awaited with
// select. After a failure the socket may still be non-blocking, so the caller must close it, as
// Open does.
int SoapNetConnect(int s, const KvoNetSockaddrIn* addr, int length, const KvoNetTimeval* timeout) {
    if (timeout == nullptr) return kvoEENetConnect(s, addr, length);
    std::int32_t on = 1;
    if (kvoEENetSetsockopt(s, KVO_NET_SOL_SOCKET, KVO_NET_SO_NBIO, &on, 4) != 0) return -1;
    if (kvoEENetConnect(s, addr, length) != 0) {
        // The raw error number is read here, since SoapNetErrno would rewrite EINTR and the loop
        // below has to recognise it.
        const int e = *__kvoEENetThreadErrno();
        if (e != KVO_NET_EINPROGRESS && e != KVO_NET_EALREADY) return -1;
        for (;;) {
            // select overwrites the set, so it is filled anew for each try.
            KvoNetFdSet set;
            KvoNetFdZero(&set);
            KvoNetFdSetBit(s, &set);
            const int n = kvoEENetSelect(s + 1, nullptr, &set, nullptr, timeout);
            if (n > 0) break;
            if (n == 0) {
                *__kvoEENetThreadErrno() = KVO_NET_ETIMEDOUT;
                return -1;
            }
            if (*__kvoEENetThreadErrno() != KVO_NET_EINTR) return -1;
        }
        // A writable socket only says that the attempt is over; SO_ERROR tells whether it
        // succeeded.
        std::int32_t pending = 0;
        int size = 4;
        if (kvoEENetGetsockopt(s, KVO_NET_SOL_SOCKET, KVO_NET_SO_ERROR, &pending, &size) != 0) return -1;
        if (pending != 0) {
            *__kvoEENetThreadErrno() = pending;
            return -1;
        }
    }
    on = 0;
    kvoEENetSetsockopt(s, KVO_NET_SOL_SOCKET, KVO_NET_SO_NBIO, &on, 4);
    return 0;
}

namespace {

// One wait for the handle; true when it is ready.
bool Wait(int s, bool forRead, const KvoNetTimeval* timeout) {
    KvoNetFdSet set;
    KvoNetFdSet except;
    KvoNetFdZero(&set);
    KvoNetFdSetBit(s, &set);
    // An exceptional condition counts as ready too, so the send or receive that follows reports
    // the error itself.
    except = set;
    const int n = forRead ? kvoEENetSelect(s + 1, &set, nullptr, &except, timeout)
                          : kvoEENetSelect(s + 1, nullptr, &set, &except, timeout);
    // A time-out is no error to select, so the number the caller will look up is set here.
    if (n == 0) *__kvoEENetThreadErrno() = KVO_NET_EAGAIN;
    return n > 0;
}

}  // namespace

int SoapNetSend(int s, const void* buffer, std::size_t length, int flags, const KvoNetTimeval* timeout) {
    if (timeout != nullptr && !Wait(s, false, timeout)) return -1;
    return kvoEENetSend(s, buffer, length, flags);
}

int SoapNetRecv(int s, void* buffer, std::size_t length, int flags, const KvoNetTimeval* timeout) {
    if (timeout != nullptr && !Wait(s, true, timeout)) return -1;
    return kvoEENetRecv(s, buffer, length, flags);
}

int SoapNetClose(int s, int how) {
    // The result is ignored: a socket that never connected cannot be shut down but still has to be
    // closed.
    kvoEENetShutdown(s, how);
    return kvoEENetClose(s);
}

std::uint16_t SoapNetHtons(std::uint16_t port) { return kvoEENetHtons(port); }
std::uint32_t SoapNetInetAddr(const char* text) { return kvoEENetInetAddr(text); }
const KvoNetHostent* SoapNetGetHostByName(const char* name) { return kvoEENetGethostbyname(name); }
int SoapNetHostErrno() { return *__kvoEENetThreadHErrno(); }

// The adjusted number is written back to the thread's own variable, so later readers see it too.
// ESHUTDOWN is reported as ENOTCONN, EINTR as ECONNABORTED.
int* SoapNetErrno() {
    int* e = __kvoEENetThreadErrno();
    switch (*e) {
    case KVO_NET_ESHUTDOWN:
    case KVO_NET_ENOTCONN: *e = KVO_NET_ENOTCONN; break;
    case KVO_NET_EINTR: *e = KVO_NET_ECONNABORTED; break;
    case KVO_NET_EINVAL:
    case KVO_NET_EADDRNOTAVAIL: *e = KVO_NET_EINVAL; break;
    default: break;
    }
    return e;
}

int SoapNetAccept(int s, KvoNetSockaddrIn* addr, int* length) { return kvoEENetAccept(s, addr, length); }

// ------------------------------------------------------------ runtime hooks
namespace {

const char kPluginId[] = "VRAN-SoapNet";

using Clock = std::chrono::steady_clock;

// Made by RegisterPlugin and deleted by DeletePlugin. The scan fields survive between Recv calls,
// as a tag may be split over two blocks.
struct HookState {
    TransferLimits limits;
    int (*posthdr)(struct soap*, const char*, const char*) = nullptr;
    int (*parsehdr)(struct soap*, const char*, const char*) = nullptr;
    Clock::time_point deadline{};
    // The reply's scan for over-long start tags and deep nesting (the
    // runtime skips unknown elements without counting their depth).
    bool inTag = false;
    std::size_t tagLength = 0;
    char tagKind = 0;  // the character after '<'
    char last = 0;     // the character before '>'
    int depth = 0;
    bool cut = false;
};

HookState* State(struct soap* soap) {
    return static_cast<HookState*>(soap_lookup_plugin(soap, kPluginId));
}

// The runtime's time-out setting (positive seconds, negative microseconds).
bool ToTimeval(int setting, KvoNetTimeval* out) {
    // 10 gives {10, 0} and -1500000 gives {1, 500000}; 0 returns false, which means no time-out.
    if (setting > 0) {
        *out = KvoNetTimeval{setting, 0};
        return true;
    }
    if (setting < 0) {
        *out = KvoNetTimeval{(-static_cast<long>(setting)) / 1000000, (-static_cast<long>(setting)) % 1000000};
        return true;
    }
    return false;
}

void CloseSocket(struct soap* soap) {
    // Marking the socket invalid makes a second call do nothing; the closed number might by then
    // belong to another socket.
    if (soap_valid_socket(soap->socket)) {
        SoapNetClose(static_cast<int>(soap->socket), KVO_NET_SHUT_RDWR);
        soap->socket = SOAP_INVALID_SOCKET;
    }
}

SOAP_SOCKET Open(struct soap* soap, const char* /*endpoint*/, const char* host, int port) {
    HookState* state = State(soap);
    CloseSocket(soap);
    soap->errnum = 0;
    const int s = SoapNetSocket(KVO_NET_AF_INET, KVO_NET_SOCK_STREAM, 0);
    if (s < 0) {
        soap->errnum = *SoapNetErrno();
        soap_set_sender_error(soap, "TCP socket failed in tcp_connect()", nullptr, SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    KvoNetSockaddrIn addr{};
    addr.family = KVO_NET_AF_INET;
    addr.port = SoapNetHtons(static_cast<std::uint16_t>(port));
    addr.addr = SoapNetInetAddr(host);
    if (addr.addr == 0xffffffffu) {
        const KvoNetHostent* entry = SoapNetGetHostByName(host);
        if (entry == nullptr || entry->addrList == nullptr || entry->addrList[0] == nullptr ||
            entry->length != 4) {
            soap->errnum = SoapNetHostErrno();
            SoapNetClose(s, KVO_NET_SHUT_RDWR);
            soap_set_sender_error(soap, "TCP get host by name failed in tcp_connect()", nullptr, SOAP_TCP_ERROR);
            return SOAP_INVALID_SOCKET;
        }
        std::memcpy(&addr.addr, entry->addrList[0], 4);
    }
    KvoNetTimeval timeout;
    const bool timed = ToTimeval(soap->connect_timeout, &timeout);
    if (SoapNetConnect(s, &addr, sizeof addr, timed ? &timeout : nullptr) != 0) {
        soap->errnum = *SoapNetErrno();
        SoapNetClose(s, KVO_NET_SHUT_RDWR);
        // A time-out is told apart by its string, the step by the detail.
        if (soap->errnum == KVO_NET_ETIMEDOUT)
            soap_set_sender_error(soap, "Timeout", "TCP connect failed in tcp_connect()", SOAP_TCP_ERROR);
        else
            soap_set_sender_error(soap, "TCP connect failed in tcp_connect()", nullptr, SOAP_TCP_ERROR);
        return SOAP_INVALID_SOCKET;
    }
    if (state != nullptr) {
        // Counted from the finished connect, so sending the request uses up part of it; the
        // connect itself has only its own time-out.
        state->deadline = Clock::now() + std::chrono::seconds(state->limits.transferSeconds);
        state->inTag = false;
        state->tagLength = 0;
        state->depth = 0;
        state->cut = false;
    }
    return s;
}

int Send(struct soap* soap, const char* data, std::size_t length) {
    KvoNetTimeval timeout;
    const bool timed = ToTimeval(soap->send_timeout, &timeout);
    while (length > 0) {
        const int n = SoapNetSend(static_cast<int>(soap->socket), data, length, 0, timed ? &timeout : nullptr);
        if (n <= 0) {
            soap->errnum = *SoapNetErrno();
            return SOAP_EOF;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return SOAP_OK;
}

// Ends the reply at a start tag longer than the limit (the runtime's reader
// slows down badly on huge tags) or at elements nested deeper than the
// limit; no lobby reply has either.
bool ScanTags(HookState* state, const char* data, std::size_t length) {
    for (std::size_t i = 0; i < length; ++i) {
        const char c = data[i];
        if (!state->inTag) {
            if (c == '<') {
                state->inTag = true;
                state->tagLength = 1;
                state->tagKind = 0;
                state->last = 0;
            }
            continue;
        }
        if (state->tagLength == 1) state->tagKind = c;
        if (c == '>') {
            state->inTag = false;
            // A closing tag lowers the depth and an opening one raises it; a tag that starts with
            // '?' or '!' or ends in '/' leaves it. An element holding one empty element takes the
            // depth through 1, 1, 0. With maxNesting 64 the 65th open element ends the reply.
            if (state->tagKind == '/') {
                --state->depth;
            } else if (state->tagKind != '?' && state->tagKind != '!' && state->last != '/' &&
                       ++state->depth > state->limits.maxNesting) {
                return false;
            }
            continue;
        }
        state->last = c;
        if (++state->tagLength > state->limits.maxStartTag) return false;
    }
    return true;
}

std::size_t Recv(struct soap* soap, char* data, std::size_t length) {
    HookState* state = State(soap);
    KvoNetTimeval timeout;
    bool timed = ToTimeval(soap->recv_timeout, &timeout);
    if (state != nullptr) {
        if (state->cut) return 0;
        const auto left = state->deadline - Clock::now();
        if (left <= Clock::duration::zero()) {
            // No data with errnum 0 is how gSOAP tells a time-out from a socket error.
            soap->errnum = 0;
            return 0;
        }
        // The cast drops fractions of a microsecond; adding 1 keeps the last 400 ns from becoming
        // a wait of zero.
        const long long us = std::chrono::duration_cast<std::chrono::microseconds>(left).count() + 1;
        const long long current = timed ? timeout.sec * 1000000LL + timeout.usec : -1;
        // The shorter wait wins: a recv_timeout of 10 with 3 seconds left waits about 3. Without a
        // recv_timeout the time left is used alone.
        if (!timed || us < current) {
            timeout = KvoNetTimeval{static_cast<long>(us / 1000000), static_cast<long>(us % 1000000)};
            timed = true;
        }
    }
    const int n = SoapNetRecv(static_cast<int>(soap->socket), data, length, 0, timed ? &timeout : nullptr);
    if (n < 0) {
        soap->errnum = *SoapNetErrno();
        return 0;
    }
    if (state != nullptr && n > 0 && !ScanTags(state, data, static_cast<std::size_t>(n))) {
        // The offending block is thrown away, and later reads return 0 until Open resets the flag.
        state->cut = true;
        return 0;
    }
    return static_cast<std::size_t>(n);
}

int Close(struct soap* soap) {
    CloseSocket(soap);
    return SOAP_OK;
}

// The request's head names this client as the lobby server knows it.
int PostHeader(struct soap* soap, const char* key, const char* value) {
    HookState* state = State(soap);
    // The runtime ends the head with a null key, hence the test. That call is passed on as well,
    // because the saved callback writes the blank line.
    if (key != nullptr && std::strcmp(key, "User-Agent") == 0) value = "gSOAP/2.3";
    return state != nullptr && state->posthdr != nullptr ? state->posthdr(soap, key, value) : SOAP_OK;
}

// A reply's length must be a plain decimal within the reply limit: the
// runtime takes a negative one as a huge size to allocate.
int ParseHeader(struct soap* soap, const char* key, const char* value) {
    HookState* state = State(soap);
    if (key != nullptr && value != nullptr && soap_tag_cmp(key, "Content-Length") == 0) {
        const char* digit = value;
        while (*digit == ' ' || *digit == '\t') ++digit;
        unsigned long long length = 0;
        bool any = false;
        for (; *digit >= '0' && *digit <= '9'; ++digit) {
            length = length * 10 + static_cast<unsigned>(*digit - '0');
            any = true;
            // Stops long before the value could overflow. The pointer still stands on a digit
            // then, so the test below refuses the header whatever the limit is.
            if (length > (1ull << 40)) break;
        }
        while (*digit == ' ' || *digit == '\t') ++digit;
        const unsigned long long limit = soap->recv_maxlength > 0 ? soap->recv_maxlength : (1ull << 31);
        // "-1" and an empty value have no digit, and "12x" leaves a character behind, so these are
        // refused.
        if (!any || *digit != '\0' || length > limit) return SOAP_HDR;
    }
    return state != nullptr && state->parsehdr != nullptr ? state->parsehdr(soap, key, value) : SOAP_OK;
}

void DeletePlugin(struct soap*, struct soap_plugin* plugin) { delete static_cast<HookState*>(plugin->data); }

int RegisterPlugin(struct soap* soap, struct soap_plugin* plugin, void* arg) {
    auto* state = new HookState;
    // Copied, because the caller's limits may be a local variable, as in Session::SetTimeouts.
    state->limits = *static_cast<const TransferLimits*>(arg);
    // These must be the callbacks from before the installation: saving PostHeader or ParseHeader
    // here would make them call themselves without end.
    state->posthdr = soap->fposthdr;
    state->parsehdr = soap->fparsehdr;
    plugin->id = kPluginId;
    plugin->data = state;
    plugin->fcopy = nullptr;
    plugin->fdelete = DeletePlugin;
    return SOAP_OK;
}

}  // namespace

void InstallSoapNetHooks(struct soap* soap, const TransferLimits& limits) {
    // A context that already has the plugin only gets new limits; the callbacks it saved the first
    // time stay.
    if (HookState* state = State(soap)) {
        state->limits = limits;
    } else if (soap_register_plugin_arg(soap, RegisterPlugin, const_cast<TransferLimits*>(&limits)) != SOAP_OK) {
        return;
    }
    // Reached only with the plugin in place; after a failed registration the context keeps the
    // callbacks it had.
    soap->fopen = Open;
    soap->fsend = Send;
    soap->frecv = Recv;
    soap->fclose = Close;
    soap->fposthdr = PostHeader;
    soap->fparsehdr = ParseHeader;
}

void RemoveSoapNetHooks(struct soap*) {}

}  // namespace VRAN_SOAP
