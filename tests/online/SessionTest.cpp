#include "online/services/LoginClient.h"
#include "online/soapbase/Session.h"
#include "online/soapbase/SoapNet.h"

#include "envH.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using VRAN_SOAP::Fault;

TEST(SoapNetTest, ErrnoTranslationIsIdempotent) {
    const struct {
        int stack;
        int runtime;
    } rows[] = {{KVO_NET_ESHUTDOWN, KVO_NET_ENOTCONN}, {KVO_NET_ENOTCONN, KVO_NET_ENOTCONN},
                {KVO_NET_EINTR, KVO_NET_ECONNABORTED}, {KVO_NET_EINVAL, KVO_NET_EINVAL},
                {KVO_NET_EADDRNOTAVAIL, KVO_NET_EINVAL}, {KVO_NET_ETIMEDOUT, KVO_NET_ETIMEDOUT},
                {KVO_NET_EAGAIN, KVO_NET_EAGAIN}};
    for (const auto& row : rows) {
        *__kvoEENetThreadErrno() = row.stack;
        EXPECT_EQ(*VRAN_SOAP::SoapNetErrno(), row.runtime) << row.stack;
        EXPECT_EQ(*VRAN_SOAP::SoapNetErrno(), row.runtime) << "twice: " << row.stack;
    }
}

// A listener on a free loopback port that never accepts: connects complete
// through the backlog, and nothing is ever sent.
struct SilentListener {
    int fd = -1;
    KvoNetSockaddrIn addr{};
    SilentListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(0x7f000016u);  // 127.0.0.22
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 4);
        socklen_t length = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        addr.family = KVO_NET_AF_INET;
        addr.port = a.sin_port;
        addr.addr = a.sin_addr.s_addr;
    }
    ~SilentListener() { ::close(fd); }
};

TEST(SoapNetTest, ConnectReceiveTimeoutAndClose) {
    SilentListener listener;
    const int s = VRAN_SOAP::SoapNetSocket(KVO_NET_AF_INET, KVO_NET_SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    const KvoNetTimeval connectWait{1, 0};
    ASSERT_EQ(VRAN_SOAP::SoapNetConnect(s, &listener.addr, 16, &connectWait), 0);
    char byte;
    const KvoNetTimeval shortWait{0, 50000};
    EXPECT_EQ(VRAN_SOAP::SoapNetRecv(s, &byte, 1, 0, &shortWait), -1);
    EXPECT_EQ(*VRAN_SOAP::SoapNetErrno(), KVO_NET_EAGAIN);
    EXPECT_EQ(VRAN_SOAP::SoapNetClose(s, KVO_NET_SHUT_RDWR), 0);
}

TEST(SoapNetTest, OffLoopbackIsRefusedAndTheSocketStillCloses) {
    const int s = VRAN_SOAP::SoapNetSocket(KVO_NET_AF_INET, KVO_NET_SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    KvoNetSockaddrIn addr{};
    addr.family = KVO_NET_AF_INET;
    addr.port = VRAN_SOAP::SoapNetHtons(16087);
    addr.addr = VRAN_SOAP::SoapNetInetAddr("10.1.2.3");
    const KvoNetTimeval wait{1, 0};
    EXPECT_EQ(VRAN_SOAP::SoapNetConnect(s, &addr, 16, &wait), -1);
    EXPECT_EQ(*VRAN_SOAP::SoapNetErrno(), KVO_NET_ECONNREFUSED);
    // The shutdown of an unconnected socket fails; the close must not.
    EXPECT_EQ(VRAN_SOAP::SoapNetClose(s, KVO_NET_SHUT_RDWR), 0);
    EXPECT_EQ(kvoEENetClose(s), -1);
}

TEST(SoapNetTest, ResolverKnowsLocalhostAndDottedAddresses) {
    EXPECT_NE(VRAN_SOAP::SoapNetGetHostByName("localhost"), nullptr);
    EXPECT_NE(VRAN_SOAP::SoapNetGetHostByName("127.0.0.5"), nullptr);
    EXPECT_EQ(VRAN_SOAP::SoapNetGetHostByName("lobby.example"), nullptr);
    EXPECT_EQ(VRAN_SOAP::SoapNetHostErrno(), KVO_NET_HOST_NOT_FOUND);
    EXPECT_EQ(VRAN_SOAP::SoapNetInetAddr("not.an.address"), 0xffffffffu);
}

// A session whose replies come from memory: the reply text is handed to the
// runtime as if it had arrived, and the request is kept.
struct MemoryReply {
    std::string request;
    std::string reply;
    std::size_t at = 0;
};
MemoryReply* gMemory = nullptr;

SOAP_SOCKET MemOpen(struct soap*, const char*, const char*, int) {
    gMemory->at = 0;
    return 7;
}
int MemSend(struct soap*, const char* data, std::size_t n) {
    gMemory->request.append(data, n);
    return SOAP_OK;
}
std::size_t MemRecv(struct soap*, char* data, std::size_t n) {
    const std::size_t left = gMemory->reply.size() - gMemory->at;
    const std::size_t k = left < n ? left : n;
    std::memcpy(data, gMemory->reply.data() + gMemory->at, k);
    gMemory->at += k;
    return k;
}
int MemClose(struct soap* soap) {
    soap->socket = SOAP_INVALID_SOCKET;
    return SOAP_OK;
}

std::string Http(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

std::string Envelope(const std::string& header, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:KOBLogin=\"urn:KOBLogin-schema\">" +
           header + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

std::string LoginResponse(const std::string& userId) {
    return "<KOBLogin:loginPlayerResponse><SessionID>s</SessionID><UserID xsi:type=\"xsd:int\">" + userId +
           "</UserID></KOBLogin:loginPlayerResponse>";
}

class SessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        gMemory = &memory;
        struct soap* soap = session.GetSoap();
        soap->fopen = MemOpen;
        soap->fsend = MemSend;
        soap->frecv = MemRecv;
        soap->fclose = MemClose;
    }
    void TearDown() override { gMemory = nullptr; }
    int Login(const std::string& reply) {
        memory.request.clear();
        memory.reply = reply;
        return client.loginPlayer("user1", "pw", sessionId, userId);
    }

    MemoryReply memory;
    VRAN_SOAP::Session session{10, 30};
    std::ostringstream logText;
    VRAN_SOAP::Logger logger{logText, VRAN_SOAP::Logger::OFF};
    KOBLogin::Client client{"http://127.0.0.1:16087/KOBLogin.fcgi", &session, &logger};
    VRAN_SOAP::String sessionId;
    std::int64_t userId = -5;
};

TEST_F(SessionTest, StoredIdFollowsReplyHeadersOnlyOnceTheBodyWasReached) {
    const std::string longId(200, 'k');
    EXPECT_EQ(Login(Http(Envelope("<SOAP-ENV:Header><SessionID>" + longId + "</SessionID></SOAP-ENV:Header>",
                                  LoginResponse("7")))),
              SOAP_OK);
    EXPECT_EQ(userId, 7);
    EXPECT_EQ(std::string(session.GetSessionId()), longId.substr(0, 127));
    // A reply cut short in its header keeps the id, and the retry carries it.
    Login("HTTP/1.1 200 OK\r\n\r\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
          "<SOAP-ENV:Header><Sess");
    EXPECT_TRUE(client.HasError());
    EXPECT_EQ(std::string(session.GetSessionId()), longId.substr(0, 127));
    EXPECT_EQ(userId, 7) << "outputs untouched after a failure";
    Login(Http(Envelope("", LoginResponse("8"))));
    EXPECT_NE(memory.request.find("<SessionID>" + longId.substr(0, 127) + "</SessionID>"), std::string::npos);
    // That reply had no header: the id is gone.
    EXPECT_STREQ(session.GetSessionId(), "");
}

TEST_F(SessionTest, ReadingTable) {
    const struct {
        const char* userId;
        int code;  // of the error record; 0: success
        std::int64_t value;
    } rows[] = {
        {"12345678901", 0, 12345678901LL},
        {"-3", 0, -3},
        {"12abc", 4, 0},
        {"", 4, 0},
    };
    for (const auto& row : rows) {
        userId = 0;
        Login(Http(Envelope("", LoginResponse(row.userId))));
        EXPECT_EQ(client.HasError() ? client.GetFault().GetCode() : 0, row.code) << row.userId;
        if (row.code == 0) {
            EXPECT_EQ(userId, row.value) << row.userId;
        }
    }
}

TEST_F(SessionTest, ExceptionsAndFaults) {
    const std::string fault =
        "<SOAP-ENV:Fault><faultstring>VRAN::KOBLogin::NoSuchUser</faultstring><faultcode>SOAP-ENV:Server</faultcode>"
        "</SOAP-ENV:Fault>";
    Login(Http(Envelope("", fault)));
    ASSERT_TRUE(client.IsException());
    EXPECT_TRUE(KOBLogin::IsNoSuchUser(client.GetException()));
    EXPECT_FALSE(KOBLogin::IsPasswordError(client.GetException()));
    EXPECT_EQ(client.GetFault().GetCode(), 2);
    // The outcome belongs to the session: every client sees it.
    KOBLogin::Client other("http://127.0.0.1:16087/KOBLogin.fcgi", &session, &logger);
    EXPECT_TRUE(other.HasError());
    Login("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(client.IsException());
    EXPECT_EQ(client.GetFault().GetCode(), 404);
    EXPECT_STREQ(client.GetFault().GetFaultString().c_str(), "HTTP error");
    Login(Http(Envelope("", LoginResponse("1"))));
    EXPECT_FALSE(other.HasError());
}

TEST(FaultNameTest, PrefixWithExactCase) {
    const struct {
        const char* message;
        bool noSuchUser;
    } rows[] = {{"VRAN::KOBLogin::NoSuchUser", true},
                {"VRAN::KOBLogin::NoSuchUser: more", true},
                {"VRAN::KOBLogin::NoSuchUse", false},
                {"vran::koblogin::nosuchuser", false}};
    for (const auto& row : rows) {
        const VRAN_SOAP::Exception e(Fault(2, "SOAP-ENV:Server", row.message, nullptr));
        EXPECT_EQ(KOBLogin::IsNoSuchUser(e), row.noSuchUser) << row.message;
        EXPECT_FALSE(KOBLogin::IsSystemUnavailable(e));
    }
}

TEST(SessionNoContextTest, CallsRecordOutOfMemory) {
    VRAN_SOAP::Session session{10, 30};
    struct soap* soap = session.GetSoap();
    session.SetSoap(nullptr);
    KOBLogin::Client client("http://127.0.0.1:16087/KOBLogin.fcgi", &session, nullptr);
    EXPECT_NE(client.logoutPlayer(), SOAP_OK);
    ASSERT_TRUE(client.HasError());
    EXPECT_EQ(client.GetFault().GetCode(), 15);
    session.SetSoap(soap);
}

}  // namespace
