// What the SOAP clients' tests share: a memory transport in place of the
// socket, replies wrapped in HTTP and a SOAP envelope, and the element inside
// a request's Body.
#pragma once

#include "online/soapbase/Logger.h"
#include "online/soapbase/MemoryTransport.h"
#include "online/soapbase/Session.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace soaptest {

inline std::string Http(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// An envelope declaring the service's namespace `service` ("KOBLobby" for
// "urn:KOBLobby-schema"), with the header element as given (may be empty).
inline std::string Envelope(const std::string& service, const std::string& header, const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><SOAP-ENV:Envelope "
           "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:" + service + "=\"urn:" + service + "-schema\">" +
           header + "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// The header of a reply inside a session.
inline const char* const kSessionHeader = "<SOAP-ENV:Header><SessionID>s1</SessionID></SOAP-ENV:Header>";

// The element inside the request's Body.
inline std::string BodyOf(const std::string& request) {
    const std::size_t open = request.find("<SOAP-ENV:Body");
    const std::size_t start = request.find('>', open) + 1;
    const std::size_t end = request.find("</SOAP-ENV:Body>");
    if (open == std::string::npos || end == std::string::npos) return request;
    return request.substr(start, end - start);
}

// A session whose calls go to memory: the next call sends its request to
// `memory.request` and reads the text given to SetReply. Derived fixtures
// add their service's client after these members.
class MemorySoapTest : public ::testing::Test {
protected:
    void SetUp() override { VRAN_SOAP::InstallMemoryTransport(session.GetSoap(), &memory); }
    void SetReply(const std::string& text) {
        reply = text;
        memory.request.clear();
        memory.reply = reply.data();
        memory.replySize = reply.size();
    }

    std::string reply;
    VRAN_SOAP::MemoryTransport memory;
    VRAN_SOAP::Session session{10, 30};
    std::ostringstream logText;
    VRAN_SOAP::Logger logger{logText, VRAN_SOAP::Logger::OFF};
};

}  // namespace soaptest
