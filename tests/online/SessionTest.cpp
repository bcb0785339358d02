/*
 * Checks the SOAP login client from the socket wrappers up to whole calls. Socket tests run
 * against real loopback listeners, while the fixture tests hand the client a prepared reply in
 * memory, then look at its outputs, the fault or exception, and the request it sent. A call runs
 * through the client into the session it was given. The session keeps the stored id and the last
 * outcome, so clients on one session share both. A reply has to be set before the call that reads
 * it, and the order of calls within a test matters.
 */
#include "online/services/LoginClient.h"
#include "online/soapbase/Session.h"
#include "online/soapbase/SoapNet.h"

#include "envH.h"
#include "KOBLoginH.h"
#include "MemorySoap.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <csignal>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using VRAN_SOAP::Fault;

// The code is placed directly in the thread's errno slot, with no failing call needed. The second
// read matters because a translated value may be translated again: KVO_NET_EINTR becomes
// KVO_NET_ECONNABORTED, and that has to stay KVO_NET_ECONNABORTED. A new row's right-hand value
// must therefore map to itself.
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
        // The bind above left the port at zero, so the kernel picked a free one. Only getsockname
        // tells which, and it has to run after the bind.
        socklen_t length = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
        addr.family = KVO_NET_AF_INET;
        // Port and address are copied without conversion, as both structures hold them in network
        // byte order.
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
    // Fifty milliseconds. The listener sends nothing, so the wait must run out: -1 with
    // KVO_NET_EAGAIN, and not 0, which would mean that the peer had closed.
    const KvoNetTimeval shortWait{0, 50000};
    EXPECT_EQ(VRAN_SOAP::SoapNetRecv(s, &byte, 1, 0, &shortWait), -1);
    EXPECT_EQ(*VRAN_SOAP::SoapNetErrno(), KVO_NET_EAGAIN);
    EXPECT_EQ(VRAN_SOAP::SoapNetClose(s, KVO_NET_SHUT_RDWR), 0);
}

// A listener whose backlog is full: a further connect gets no answer.
struct FullListener : SilentListener {
    // Filled with -1 first, then with the sockets that occupy the backlog. They have to stay open
    // as long as the listener is in use, or their places in the queue could come free.
    int queued[4] = {-1, -1, -1, -1};
    // The base constructor has already bound the socket and listens with a backlog of 4. Listening
    // again on the same socket shrinks that to 0, and the four connects then take up what room is
    // left.
    FullListener() {
        ::listen(fd, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = addr.port;
        a.sin_addr.s_addr = addr.addr;
        for (int& q : queued) {
            // Non-blocking, because the connects that find the queue full get no answer and would
            // hold up the constructor. Their results are ignored for the same reason: some stay in
            // progress.
            q = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(q, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
    }
    // Runs before the base destructor, so the queued clients are closed first and the listener
    // after them.
    ~FullListener() {
        for (int q : queued) ::close(q);
    }
};

// Does nothing, but has to be installed: the default action of SIGALRM ends the process, and an
// ignored signal would not interrupt the wait.
void Interrupt(int) {}

TEST(SoapNetTest, UnansweredConnectTimesOutAndAnInterruptedWaitGoesOn) {
    FullListener listener;
    // A signal without restart lands while the connect waits.
    struct sigaction action {};
    // The flags stay zero from the initialisation, so SA_RESTART is off and a blocking system call
    // returns with EINTR when the alarm arrives.
    action.sa_handler = Interrupt;
    struct sigaction before {};
    ::sigaction(SIGALRM, &action, &before);
    // The zero interval makes the timer fire once, after 50 ms. That falls well inside the 300 ms
    // connect wait below, so the signal lands in mid-wait.
    const itimerval once{{0, 0}, {0, 50000}};
    ::setitimer(ITIMER_REAL, &once, nullptr);
    const int s = VRAN_SOAP::SoapNetSocket(KVO_NET_AF_INET, KVO_NET_SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    const KvoNetTimeval wait{0, 300000};
    EXPECT_EQ(VRAN_SOAP::SoapNetConnect(s, &listener.addr, 16, &wait), -1);
    // A wait that gave up at the signal would not report a timeout: the table in the first test
    // turns KVO_NET_EINTR into KVO_NET_ECONNABORTED. KVO_NET_ETIMEDOUT shows that waiting went on
    // until the limit.
    EXPECT_EQ(*VRAN_SOAP::SoapNetErrno(), KVO_NET_ETIMEDOUT);
    EXPECT_EQ(VRAN_SOAP::SoapNetClose(s, KVO_NET_SHUT_RDWR), 0);
    ::sigaction(SIGALRM, &before, nullptr);
}

// The same unanswered connect, now seen from the top: the socket timeout has to come out of the
// client as a fault that IsTimeout recognises. No exception may appear, since no server named one.
TEST(SoapNetTest, ACallWhoseConnectTimesOutIsATimeoutFault) {
    FullListener listener;
    VRAN_SOAP::Session session{10, 30};
    // gSOAP takes a positive timeout as seconds and a negative one as microseconds.
    session.GetSoap()->connect_timeout = -200000;  // 0.2 s
    // The listener's port is in network byte order and has to be turned round before it is printed
    // into the URL.
    KOBLogin::Client client(("http://127.0.0.22:" + std::to_string(ntohs(listener.addr.port)) + "/KOBLogin.fcgi").c_str(),
                            &session, nullptr);
    client.logoutPlayer();
    ASSERT_TRUE(client.HasError());
    const Fault fault = client.GetFault();
    EXPECT_EQ(fault.GetCode(), 20);
    EXPECT_TRUE(fault.IsTimeout());
    EXPECT_STREQ(fault.GetFaultCode().c_str(), "SOAP-ENV:Client");
    EXPECT_STREQ(fault.GetDetail().c_str(), "TCP connect failed in tcp_connect()");
    EXPECT_FALSE(client.IsException());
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
    // Closing the same descriptor again through the lower layer must fail, which proves that the
    // close above released it although its shutdown step had failed.
    EXPECT_EQ(kvoEENetClose(s), -1);
}

TEST(SoapNetTest, ResolverKnowsLocalhostAndDottedAddresses) {
    EXPECT_NE(VRAN_SOAP::SoapNetGetHostByName("localhost"), nullptr);
    EXPECT_NE(VRAN_SOAP::SoapNetGetHostByName("127.0.0.5"), nullptr);
    // Names under "example" are reserved and belong to no real host, so the lookup has to end in
    // null. The host error is read straight afterwards, while it still belongs to this lookup.
    EXPECT_EQ(VRAN_SOAP::SoapNetGetHostByName("lobby.example"), nullptr);
    EXPECT_EQ(VRAN_SOAP::SoapNetHostErrno(), KVO_NET_HOST_NOT_FOUND);
    EXPECT_EQ(VRAN_SOAP::SoapNetInetAddr("not.an.address"), 0xffffffffu);
}

std::string Envelope(const std::string& header, const std::string& body) {
    return soaptest::Envelope("KOBLogin", header, body);
}
using soaptest::Http;

// The user id goes in as raw text, so that callers can pass values which are no number, such as
// "12abc" or nothing at all.
std::string LoginResponse(const std::string& userId) {
    return "<KOBLogin:loginPlayerResponse><SessionID>s</SessionID><UserID xsi:type=\"xsd:int\">" + userId +
           "</UserID></KOBLogin:loginPlayerResponse>";
}

// Adds a login client to the in-memory fixture. The session and logger come from the base class,
// which is constructed first, so their addresses can be given to the client in its initialiser.
class SessionTest : public soaptest::MemorySoapTest {
protected:
    // The reply must be in place before the call, which sends the request and reads the answer in
    // one go. Both outputs land in members, so they carry over from one login to the next unless a
    // test resets them.
    int Login(const std::string& text) {
        SetReply(text);
        return client.loginPlayer("user1", "pw", sessionId, userId);
    }

    KOBLogin::Client client{"http://127.0.0.1:16087/KOBLogin.fcgi", &session, &logger};
    VRAN_SOAP::String sessionId;
    // Starts at a value that differs from 0, so an output left unwritten is not mistaken for a
    // missing id read as 0.
    std::int64_t userId = -5;
};

// Follows the stored id through three logins on one session. The first stores it, cut from 200
// characters to 127. The second breaks off inside the header and must change nothing. The third
// sends the kept id and gets a complete reply without one, which clears it.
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
    // The request was written before the reply was read, so it still holds the old id although the
    // session has dropped it by now.
    EXPECT_NE(memory.request.find("<SessionID>" + longId.substr(0, 127) + "</SessionID>"), std::string::npos);
    // That reply had no header: the id is gone.
    EXPECT_STREQ(session.GetSessionId(), "");
}

// The id is declared as xsd:int but read into 64 bits: 12345678901 is beyond the 32-bit limit of
// 2147483647 and must arrive whole. "12abc" has to fail as a whole instead of giving 12, and an
// empty text is an error, not 0.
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

// How login replies read, with the runtime's own ways kept where they differ
// from the plain message form: the response's name and the records' types
// are not checked, "xsd:long" passes for an int, and a self-closed text is
// the empty text.
TEST_F(SessionTest, ReplyReadingTable) {
    const std::string id1 = "<SessionID xsi:type=\"xsd:string\">abc</SessionID>";
    const struct {
        const char* name;
        // What stands inside the Body, which may be more than the response. In the shared value
        // row the href "#_1" is met first, and the element with id "_1" follows only after the
        // response, so the text can be filled in only later.
        std::string body;
        int code;  // of the error record; 0: success
        std::int64_t userId;
        // Null marks a row whose call fails and must leave the output alone. The empty string
        // means something else: the call succeeded and overwrote the output with an empty text.
        const char* sessionId;
    } rows[] = {
        {"declared order", "<KOBLogin:loginPlayerResponse>" + id1 +
                               "<UserID xsi:type=\"xsd:int\">4</UserID></KOBLogin:loginPlayerResponse>",
         0, 4, "abc"},
        {"reversed", "<KOBLogin:loginPlayerResponse><UserID>5</UserID>" + id1 + "</KOBLogin:loginPlayerResponse>", 0,
         5, "abc"},
        {"twice keeps the first",
         "<KOBLogin:loginPlayerResponse><UserID>6</UserID><UserID>9</UserID></KOBLogin:loginPlayerResponse>", 0, 6,
         ""},
        {"unknown skipped",
         "<KOBLogin:loginPlayerResponse><Extra><a>1</a></Extra><UserID>7</UserID></KOBLogin:loginPlayerResponse>", 0,
         7, ""},
        {"missing id is 0", "<KOBLogin:loginPlayerResponse>" + id1 + "</KOBLogin:loginPlayerResponse>", 0, 0, "abc"},
        {"short type", "<KOBLogin:loginPlayerResponse><UserID xsi:type=\"xsd:short\">8</UserID>"
                       "</KOBLogin:loginPlayerResponse>",
         0, 8, ""},
        {"long type passes", "<KOBLogin:loginPlayerResponse><UserID xsi:type=\"xsd:long\">8</UserID>"
                             "</KOBLogin:loginPlayerResponse>",
         0, 8, ""},
        {"string type fails", "<KOBLogin:loginPlayerResponse><UserID xsi:type=\"xsd:string\">8</UserID>"
                              "</KOBLogin:loginPlayerResponse>",
         4, -1, nullptr},
        {"self-closed text", "<KOBLogin:loginPlayerResponse><SessionID/><UserID>2</UserID></KOBLogin:loginPlayerResponse>",
         0, 2, ""},
        {"shared value after the response",
         "<KOBLogin:loginPlayerResponse><SessionID href=\"#_1\"/><UserID>3</UserID></KOBLogin:loginPlayerResponse>"
         "<id id=\"_1\" xsi:type=\"xsd:string\">shared</id>",
         0, 3, "shared"},
        {"missing shared value", "<KOBLogin:loginPlayerResponse><SessionID href=\"#_4\"/></KOBLogin:loginPlayerResponse>",
         18, -1, nullptr},
        {"other prefix, same namespace",
         "<L:loginPlayerResponse xmlns:L=\"urn:KOBLogin-schema\"><UserID>11</UserID></L:loginPlayerResponse>", 0, 11,
         ""},
        {"another element reads as the response", "<KOBLogin:somethingElse><UserID>12</UserID></KOBLogin:somethingElse>",
         0, 12, ""},
        {"beyond 32 bits", "<KOBLogin:loginPlayerResponse><UserID>-9000000000</UserID></KOBLogin:loginPlayerResponse>", 0,
         -9000000000LL, ""},
        {"server fault",
         "<SOAP-ENV:Fault><faultstring>VRAN::KOBLogin::PasswordError</faultstring><faultcode>SOAP-ENV:Server"
         "</faultcode></SOAP-ENV:Fault>",
         2, -1, nullptr},
        {"the server's own fault code",
         "<SOAP-ENV:Fault><faultcode>KOBLogin:Busy</faultcode><faultstring>busy</faultstring></SOAP-ENV:Fault>", 12, -1,
         nullptr},
    };
    for (const auto& row : rows) {
        // Both outputs get a marker before each call. The "string type fails" row expects -1 and
        // "before" afterwards, whereas "missing id is 0" expects the marker to be replaced by 0.
        userId = -1;
        sessionId = VRAN_SOAP::String("before");
        Login(Http(Envelope("", row.body)));
        // The rows share one session, and successful rows follow failing ones, so this also shows
        // that a new call clears the previous error.
        EXPECT_EQ(client.HasError() ? client.GetFault().GetCode() : 0, row.code) << row.name;
        EXPECT_EQ(userId, row.userId) << row.name;
        EXPECT_STREQ(sessionId.c_str(), row.sessionId != nullptr ? row.sessionId : "before") << row.name;
    }
}

TEST(MessageTypeTest, TextsAndNumbers) {
    struct soap* soap = soap_new();
    const struct {
        const char* text;
        int status;
        // Compared only where the status is SOAP_OK; the -1 of the refused rows is just a filler.
        int value;
    } rows[] = {{"SYSTEM-MESSAGE", SOAP_OK, 0}, {"GENERAL-MESSAGE", SOAP_OK, 1}, {"general-message", SOAP_TYPE, -1},
                // The runtime refuses numbers, listed or not.
                {"1", SOAP_TYPE, -1},
                {"7", SOAP_TYPE, -1}};
    for (const auto& row : rows) {
        KOBLogin::KOBLogin__MessageType value = static_cast<KOBLogin::KOBLogin__MessageType>(-1);
        EXPECT_EQ(KOBLogin::soap_s2KOBLogin__MessageType(soap, row.text, &value), row.status) << row.text;
        if (row.status == SOAP_OK) {
            EXPECT_EQ(static_cast<int>(value), row.value) << row.text;
        }
    }
    // The way back has to give the exact upper-case text, since the table shows that the reader
    // refuses other case.
    EXPECT_STREQ(KOBLogin::soap_KOBLogin__MessageType2s(soap, KOBLogin::GENERAL_MESSAGE), "GENERAL-MESSAGE");
    soap_free(soap);
}

// One session goes through a named server fault, an HTTP error, bad lengths and a success. Each
// outcome has to replace the one before, so the order of the calls is part of the test.
TEST_F(SessionTest, ExceptionsAndFaults) {
    const std::string fault =
        "<SOAP-ENV:Fault><faultstring>VRAN::KOBLogin::NoSuchUser</faultstring><faultcode>SOAP-ENV:Server</faultcode>"
        "</SOAP-ENV:Fault>";
    Login(Http(Envelope("", fault)));
    ASSERT_TRUE(client.IsException());
    // The exception's kind is found from the fault string, so exactly the matching test function
    // may answer true.
    EXPECT_TRUE(KOBLogin::IsNoSuchUser(client.GetException()));
    EXPECT_FALSE(KOBLogin::IsPasswordError(client.GetException()));
    EXPECT_EQ(client.GetFault().GetCode(), 2);
    // The outcome belongs to the session: every client sees it.
    KOBLogin::Client other("http://127.0.0.1:16087/KOBLogin.fcgi", &session, &logger);
    EXPECT_TRUE(other.HasError());
    Login("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    EXPECT_FALSE(client.IsException());
    // For an HTTP error the status itself becomes the fault code, and the exception of the
    // previous call must be gone.
    EXPECT_EQ(client.GetFault().GetCode(), 404);
    EXPECT_STREQ(client.GetFault().GetFaultString().c_str(), "HTTP error");
    // A negative or oversized length is refused before the runtime sizes
    // anything by it (it would ask for a huge block: the sanitizer build
    // stops there).
    for (const char* length : {"-619", "99999999999", "12x"}) {
        // The body is only four bytes long, so none of the lengths fits it: one is negative, one
        // is beyond 32 bits, and one has a letter after its digits.
        Login(std::string("HTTP/1.1 200 OK\r\nContent-Length: ") + length + "\r\n\r\n<a/>");
        EXPECT_TRUE(client.HasError()) << length;
        EXPECT_FALSE(client.IsException()) << length;
    }
    Login(Http(Envelope("", LoginResponse("1"))));
    // This client has made no call of its own. It reports success because the other client's login
    // reset the outcome in their common session.
    EXPECT_FALSE(other.HasError());
}

// The fault string has to begin with the full name. Text after it is allowed, as in "NoSuchUser:
// more", while a name one letter short or in lower case does not match.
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
    // Kept so that the context can be put back at the end; after SetSoap(nullptr) the session no
    // longer leads to it.
    struct soap* soap = session.GetSoap();
    session.SetSoap(nullptr);
    KOBLogin::Client client("http://127.0.0.1:16087/KOBLogin.fcgi", &session, nullptr);
    // With no context there is nowhere to write a request, yet the call must return an error and
    // leave a fault that can be read from the client.
    EXPECT_NE(client.logoutPlayer(), SOAP_OK);
    ASSERT_TRUE(client.HasError());
    EXPECT_EQ(client.GetFault().GetCode(), 15);
    session.SetSoap(soap);
}

}  // namespace

namespace {

// The three requests as the lobby server receives them. Beside the message
// form the server documents, XML-equivalent details of the runtime are kept:
// a line feed after the declaration (and a CR LF after the envelope, counted
// in the length), no id="_0" on the Body, line feeds in texts not escaped,
// and the empty SessionID written self-closed (a reader takes it as no
// session, like an empty element).
const char kHead[] =
    "POST /KOBLogin.fcgi HTTP/1.1\r\nHost: 127.0.0.1:16087\r\nUser-Agent: gSOAP/2.3\r\n"
    "Content-Type: text/xml; charset=utf-8\r\nContent-Length: ";
// Starts with the line end of the Content-Length header, because the row's length is inserted
// between kHead and this text. The blank line after Connection ends the headers, and the counted
// bytes begin at the XML declaration.
const char kEnvelope[] =
    "\r\nConnection: close\r\n\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:KOBLogin=\"urn:KOBLogin-schema\"><SOAP-ENV:Header><SessionID/></SOAP-ENV:Header>"
    "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
const char kEnd[] = "</SOAP-ENV:Body></SOAP-ENV:Envelope>\r\n";

TEST(GoldenRequestTest, TheThreeCalls) {
    const struct {
        const char* name;
        // Bytes from the XML declaration to the final CR LF. The fixed parts take 479, so logout
        // gives 479 + 47 = 526, login 479 + 160 = 639 and register 479 + 198 = 677. Escapes count
        // as written, "&lt;" as four, and the accented letter counts as two UTF-8 bytes. Changing
        // an element means changing its length too.
        const char* length;
        const char* element;
    } rows[] = {
        {"register", "677",
         "<KOBLogin:registerPlayer><BXTUsername xsi:type=\"xsd:string\">O'Neil &lt;&amp;&gt;\xc3\xa9\t\"\n"
         "</BXTUsername><BXTPassword xsi:type=\"xsd:string\">13ZRBVXPbuFpDuC8X9vlDx==</BXTPassword>"
         "</KOBLogin:registerPlayer>"},
        {"login", "639",
         "<KOBLogin:loginPlayer><Username xsi:type=\"xsd:string\">user1</Username><Password "
         "xsi:type=\"xsd:string\">13ZRBVXPbuFpDuC8X9vlDx==</Password></KOBLogin:loginPlayer>"},
        {"logout", "526", "<KOBLogin:logoutPlayer></KOBLogin:logoutPlayer>"},
    };
    for (const auto& row : rows) {
        // A new session for each row, so no earlier call can leave an id behind and the header
        // keeps its empty SessionID.
        VRAN_SOAP::Session session{10, 30};
        VRAN_SOAP::MemoryTransport memory;
        VRAN_SOAP::InstallMemoryTransport(session.GetSoap(), &memory);
        KOBLogin::Client client("http://127.0.0.1:16087/KOBLogin.fcgi", &session, nullptr);
        const std::string name(row.name);
        const VRAN_SOAP::String password("13ZRBVXPbuFpDuC8X9vlDx==");
        VRAN_SOAP::String id;
        std::int64_t user = 0;
        // Covers the characters that need care: only <, & and > are escaped, while the apostrophe,
        // quote, tab, line feed and UTF-8 bytes go out as they are.
        if (name == "register") client.registerPlayer("O'Neil <&>\xc3\xa9\t\"\n", password);
        if (name == "login") client.loginPlayer("user1", password, id, user);
        if (name == "logout") client.logoutPlayer();
        // No reply was prepared, so the calls' results are not looked at; only the bytes sent
        // count, including the order of the headers.
        EXPECT_EQ(memory.request, std::string(kHead) + row.length + kEnvelope + row.element + kEnd) << row.name;
    }
}

}  // namespace
