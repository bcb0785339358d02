// One loginPlayer call of the lobby client, request written and reply read
// through memory instead of a socket (budget: 0.1 ms per call).
#include "online/services/LoginClient.h"
#include "online/soapbase/MemoryTransport.h"
#include "online/soapbase/Session.h"

#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

static void BM_LobbyLoginCall(benchmark::State& state) {
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
        "xmlns:KOBLogin=\"urn:KOBLogin-schema\"><SOAP-ENV:Header><SessionID>0123456789abcdef0123456789abcdef"
        "</SessionID></SOAP-ENV:Header><SOAP-ENV:Body><KOBLogin:loginPlayerResponse><SessionID "
        "xsi:type=\"xsd:string\">0123456789abcdef0123456789abcdef</SessionID><UserID xsi:type=\"xsd:int\">1"
        "</UserID></KOBLogin:loginPlayerResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    VRAN_SOAP::Session session(10, 30);
    VRAN_SOAP::MemoryTransport memory;
    VRAN_SOAP::InstallMemoryTransport(session.GetSoap(), &memory);
    memory.reply = reply.data();
    memory.replySize = reply.size();
    std::ostringstream sink;
    VRAN_SOAP::Logger logger(sink, VRAN_SOAP::Logger::OFF);
    KOBLogin::Client client("http://127.0.0.1:16087/KOBLogin.fcgi", &session, &logger);
    const VRAN_SOAP::String name("user1");
    const VRAN_SOAP::String password("13XOJRZZvwPyGuP6T5fwRw==");
    VRAN_SOAP::String id;
    std::int64_t user = 0;
    for (auto _ : state) {
        memory.request.clear();
        client.loginPlayer(name, password, id, user);
        benchmark::DoNotOptimize(user);
    }
    if (client.HasError() || user != 1) state.SkipWithError("the login failed");
}
BENCHMARK(BM_LobbyLoginCall);
