// The lobby call errors: the error record and the server exception, their
// tests and text forms, the recording of a failed call and the mapping of
// the SOAP runtime's status onto the client's numbering.
#include "online/soapbase/Fault.h"
#include "online/soapbase/RuntimeStatus.h"

#include <gtest/gtest.h>
#include <stdsoap2.h>

#include <cstring>
#include <sstream>
#include <string>
#include <thread>

using VRAN_SOAP::Exception;
using VRAN_SOAP::Fault;

// The printed form has to read back to an equal record. It is compared letter by letter, from the
// spaces inside the braces to the quotes round each text, and what() must give the same string as
// ToString. A change to the format has to be made in the printer and the reader together.
TEST(LobbyFault, PrintsAndReadsBackToAnEqualRecord) {
    const Fault fault(-1, "SOAP_EOF", "Unexpected end of file, no input, or timeout while receiving data",
                      "No detailed message");
    const std::string text = VRAN_SOAP::ToString(fault);
    EXPECT_EQ(text,
              "{ -1, 'SOAP_EOF', 'Unexpected end of file, no input, or timeout while receiving data', "
              "'No detailed message' }");
    EXPECT_STREQ(fault.what(), text.c_str());

    // This fault string holds both characters that could upset the quoting, the quote itself and a
    // backslash, and the detail is empty. Only the round trip is checked, not how they are
    // written: the reader must not end the item at the inner quote, nor lose the empty last item.
    const Fault quoted(2, "SOAP-ENV:Server", "VRAN::KOBLogin::NoSuchUser 'O\\Neil'", "");
    Fault back;
    ASSERT_TRUE(back.FromText(VRAN_SOAP::ToString(quoted)));
    EXPECT_EQ(back, quoted);
    // White space around items and separators is allowed.
    ASSERT_TRUE(back.FromText("{20,'a' ,  'b',\n'c'}"));
    EXPECT_EQ(back, Fault(20, "a", "b", "c"));
}

// The texts fail in turn on a missing item, no closing brace, a code that is no number, no opening
// brace, a missing comma, an unclosed quote and no text at all. The second one has all four items
// in order before it fails, so a reader that stored each item as it went would leave the record
// half changed.
TEST(LobbyFault, MalformedTextLeavesTheRecordAsItWas) {
    const Fault kept(20, "SOAP_TCP_ERROR", "x", "y");
    for (const char* text : {"{ 1, 'a', 'b' }", "{ 1, 'a', 'b', 'c'", "{ x, 'a', 'b', 'c' }", "1, 'a', 'b', 'c' }",
                             "{ 1 'a', 'b', 'c' }", "{ 1, 'a', 'b', 'c }", ""}) {
        // A new copy for each text, so that one case's damage can't show up in the next.
        Fault f = kept;
        EXPECT_FALSE(f.FromText(text)) << text;
        EXPECT_EQ(f, kept) << text;
    }
}

TEST(LobbyFault, ClearEmptiesEverything) {
    Fault f(20, "a", "b", "c");
    f.Clear();
    EXPECT_EQ(f, Fault(0, "", "", ""));
}

TEST(LobbyException, TakesTheFaultStringAndDetailAndReadsBack) {
    // The fault string becomes the message and the detail is carried over. The code 2 and the
    // fault code are not part of the exception's text, which has two items where a fault's has
    // four.
    const Exception e(Fault(2, "SOAP-ENV:Server", "VRAN::KOBLogin::NoSuchUser", "who?"));
    EXPECT_STREQ(e.GetMessage().c_str(), "VRAN::KOBLogin::NoSuchUser");
    EXPECT_STREQ(e.GetDetail().c_str(), "who?");
    EXPECT_STREQ(e.what(), "{ 'VRAN::KOBLogin::NoSuchUser', 'who?' }");
    Exception back;
    ASSERT_TRUE(back.FromText(e.what()));
    EXPECT_EQ(back, e);

    // One item where two are needed: the read fails and the copy still equals the original.
    Exception kept = e;
    EXPECT_FALSE(kept.FromText("{ 'a' }"));
    EXPECT_EQ(kept, e);
    kept.Clear();
    EXPECT_EQ(kept, Exception());
}

// The whole name must stand at the start of the message, in the same case. Text after it is
// allowed, so the second row passes, while a message that stops short of the full name fails.
TEST(LobbyException, FaultNameIsTheStartOfTheMessage) {
    const std::string name = "VRAN::KOBLogin::NoSuchUser";
    struct Case {
        const char* message;
        bool passes;
    };
    const Case cases[] = {
        {"VRAN::KOBLogin::NoSuchUser", true},
        {"VRAN::KOBLogin::NoSuchUser: no user 'x'", true},
        {"VRAN::KOBLogin::NoSuch", false},
        {"vran::koblogin::nosuchuser", false},
        {"", false},
    };
    for (const Case& c : cases) {
        // The message can only be given through a fault, whose third argument becomes the
        // exception's message.
        EXPECT_EQ(VRAN_SOAP::HasFaultName(Exception(Fault(2, "SOAP-ENV:Server", c.message, "")), name), c.passes)
            << c.message;
    }
}

TEST(LobbyFault, WhatStaysValidPerObject) {
    // Each record keeps its own text: one's what() does not change another's
    // (the poll's thread and the main thread each hold records).
    const Fault a(20, "A", "a", "a");
    const Fault b(21, "B", "b", "b");
    // The pointer is kept across all the calls below, so the text behind it must belong to this
    // record and stay put while the record lives.
    const char* ta = a.what();
    // A copy of the characters, taken before other records are printed. Comparing the pointer with
    // itself later would prove nothing.
    const std::string expected = ta;
    std::thread other([&b] {
        for (int i = 0; i < 200; ++i) (void)b.what();
    });
    // Each turn makes, prints and destroys another record. With one buffer shared by all records,
    // the kept pointer would now show the text of C or B.
    for (int i = 0; i < 200; ++i) (void)Fault(24, "C", "c", "c").what();
    // The thread uses b by reference, so it must end before b is read here and before b goes out
    // of scope. A std::thread destroyed while still joinable ends the program.
    other.join();
    EXPECT_EQ(std::string(ta), expected);
    EXPECT_STREQ(b.what(), "{ 21, 'B', 'b', 'b' }");
}

// Code 20 is a connection error whatever its texts. It is also a timeout only when the fault code
// is the client's or sender's and the fault string has "Timeout" with a capital T: row four fails
// on the string, row three on the fault code. Any fault code other than those two exact texts
// counts as the server's, even an empty one or one with a trailing space. The DIME codes are 24,
// 25 and 27, with 26 left out.
TEST(LobbyFault, Tests) {
    struct Case {
        std::int64_t code;
        const char* faultcode;
        const char* faultstring;
        bool server, connection, timeout, eof, http, ssl, dime;
    };
    const Case cases[] = {
        {20, "SOAP-ENV:Client", "Timeout on connect", false, true, true, false, false, false, false},
        {20, "SOAP-ENV:Sender", "Timeout", false, true, true, false, false, false, false},
        {20, "SOAP-ENV:Server", "Timeout on connect", true, true, false, false, false, false, false},
        {20, "SOAP-ENV:Client", "Connection refused", false, true, false, false, false, false, false},
        {20, "SOAP_TCP_ERROR", "A TCP connection error occured", true, true, false, false, false, false, false},
        {20, "SOAP-ENV:Client", "timeout", false, true, false, false, false, false, false},
        {-1, "SOAP_EOF", "", true, false, false, true, false, false, false},
        {21, "SOAP_HTTP_ERROR", "", true, false, false, false, true, false, false},
        {22, "SOAP_SSL_ERROR", "", true, false, false, false, false, true, false},
        {24, "", "", true, false, false, false, false, false, true},
        {25, "", "", true, false, false, false, false, false, true},
        {27, "", "", true, false, false, false, false, false, true},
        {26, "", "", true, false, false, false, false, false, false},
        {2, "SOAP-ENV:Client ", "", true, false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const Fault f(c.code, c.faultcode, c.faultstring, "");
        // Puts the record's text into any failure message below, since the seven checks don't say
        // which row they belong to.
        SCOPED_TRACE(f.what());
        EXPECT_EQ(f.IsServerFault(), c.server);
        EXPECT_EQ(f.IsConnectionError(), c.connection);
        EXPECT_EQ(f.IsTimeout(), c.timeout);
        EXPECT_EQ(f.IsEndOfFile(), c.eof);
        EXPECT_EQ(f.IsHttpError(), c.http);
        EXPECT_EQ(f.IsSslError(), c.ssl);
        EXPECT_EQ(f.IsDimeError(), c.dime);
    }
}

TEST(LobbyErrorRecord, TableRowsInOrderWithTheirTexts) {
    ASSERT_EQ(VRAN_SOAP::kErrorCodeNameCount, 31);
    // The first thirty rows sit at the index equal to their code, and the row for -1 comes last,
    // at index 30.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(VRAN_SOAP::ErrorCodeNames[i].code, i);
    EXPECT_EQ(VRAN_SOAP::ErrorCodeNames[30].code, -1);
    for (const auto& row : VRAN_SOAP::ErrorCodeNames) EXPECT_EQ(row.detail, nullptr) << row.name;
    EXPECT_STREQ(VRAN_SOAP::FindErrorCodeName(20)->text, "A TCP connection error occured");
    EXPECT_STREQ(VRAN_SOAP::FindErrorCodeName(19)->text, "Reference to object is incompatible with the object refered to");
    // The lookup goes by code, not by index: there is a row at index 30, but its code is -1, so
    // code 30 has none.
    EXPECT_EQ(VRAN_SOAP::FindErrorCodeName(30), nullptr);
}

// A null fault code sends the maker to the table, and the runtime's fault string is then ignored.
// Any other fault code is taken as it came, with a null fault string turned into an empty one. A
// null detail prints as "No detailed message". A given detail is dropped when a row is found but
// kept when none is.
TEST(LobbyErrorRecord, RecordsTheRowOrTheRuntimeFaultOrAnUnknownOne) {
    struct Case {
        std::int64_t code;
        const char* faultcode;
        const char* faultstring;
        const char* detail;
        const char* printed;
    };
    const Case cases[] = {
        // No fault from the runtime: the row's texts, the runtime's detail dropped.
        {-1, nullptr, "ignored", "ignored", "{ -1, 'SOAP_EOF', 'Unexpected end of file, no input, or timeout while receiving data', 'No detailed message' }"},
        {20, nullptr, nullptr, nullptr, "{ 20, 'SOAP_TCP_ERROR', 'A TCP connection error occured', 'No detailed message' }"},
        // A code without a row.
        {30, nullptr, nullptr, nullptr, "{ 30, 'Unknow Fault', 'Unknown SOAP fault (!) Error code: 30, please revise the VRAN SOAP fault table', 'No detailed message' }"},
        {30, nullptr, nullptr, "kept", "{ 30, 'Unknow Fault', 'Unknown SOAP fault (!) Error code: 30, please revise the VRAN SOAP fault table', 'kept' }"},
        // The runtime's fault as it came.
        {2, "SOAP-ENV:Server", "VRAN::KOBLogin::NoSuchUser", nullptr, "{ 2, 'SOAP-ENV:Server', 'VRAN::KOBLogin::NoSuchUser', 'No detailed message' }"},
        {2, "SOAP-ENV:Server", nullptr, "d", "{ 2, 'SOAP-ENV:Server', '', 'd' }"},
    };
    for (const Case& c : cases) {
        const auto record = VRAN_SOAP::MakeErrorRecord(c.code, c.faultcode, c.faultstring, c.detail);
        // Stops the test here on null, as the next line reads through the pointer.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->what(), c.printed);
    }
}

// A status with no place in the client's numbering gets 1000 added, which keeps it clear of the
// client's own codes: 54 gives 1054 and -2 gives 998. The same happens to SOAP_USER_ERROR, giving
// 1010, because the client's 10 is the target of SOAP_OCCURS, SOAP_LENGTH and SOAP_LEVEL.
TEST(LobbyErrorRecord, EveryRuntimeStatusMapsOntoTheClientsNumbering) {
    constexpr int kSame = -1000;  // the status itself
    struct Case {
        int status;
        int code;
    };
    const Case cases[] = {
        {SOAP_EOF, kSame}, {SOAP_OK, kSame}, {SOAP_CLI_FAULT, kSame}, {SOAP_SVR_FAULT, kSame},
        {SOAP_TAG_MISMATCH, kSame}, {SOAP_TYPE, kSame}, {SOAP_SYNTAX_ERROR, kSame}, {SOAP_NO_TAG, kSame},
        {SOAP_IOB, kSame}, {SOAP_MUSTUNDERSTAND, kSame}, {SOAP_NAMESPACE, kSame},
        {SOAP_USER_ERROR, 1010}, {SOAP_FATAL_ERROR, kSame}, {SOAP_FAULT, kSame}, {SOAP_NO_METHOD, kSame},
        {SOAP_NO_DATA, 1014}, {SOAP_GET_METHOD, 14}, {SOAP_PUT_METHOD, 14}, {SOAP_PATCH_METHOD, 14},
        {SOAP_DEL_METHOD, 14}, {SOAP_HTTP_METHOD, 14}, {SOAP_EOM, 15}, {SOAP_MOE, 15}, {SOAP_HDR, 21},
        {SOAP_NULL, 16}, {SOAP_DUPLICATE_ID, 17}, {SOAP_MISSING_ID, 18}, {SOAP_HREF, 19},
        {SOAP_UDP_ERROR, 20}, {SOAP_TCP_ERROR, 20}, {SOAP_HTTP_ERROR, 21}, {SOAP_SSL_ERROR, 22},
        {SOAP_ZLIB_ERROR, 23}, {SOAP_DIME_ERROR, 24}, {SOAP_DIME_HREF, 24}, {SOAP_DIME_MISMATCH, 27},
        {SOAP_DIME_END, 25}, {SOAP_MIME_ERROR, 24}, {SOAP_MIME_HREF, 24}, {SOAP_MIME_END, 24},
        {SOAP_VERSIONMISMATCH, 26}, {SOAP_PLUGIN_ERROR, 28}, {SOAP_DATAENCODINGUNKNOWN, 29},
        {SOAP_REQUIRED, 4}, {SOAP_PROHIBITED, 4}, {SOAP_OCCURS, 10}, {SOAP_LENGTH, 10}, {SOAP_PATTERN, 4},
        {SOAP_FD_EXCEEDED, 20}, {SOAP_UTF_ERROR, 5}, {SOAP_NTLM_ERROR, 21}, {SOAP_LEVEL, 10}, {SOAP_FIXED, 4},
        {SOAP_EMPTY, 4}, {SOAP_END_TAG, 4}, {SOAP_ERR, 1099}, {54, 1054}, {-2, 998},
    };
    for (const Case& c : cases) {
        const VRAN_SOAP::RuntimeStatus mapped = VRAN_SOAP::MapRuntimeStatus(c.status, nullptr, nullptr);
        EXPECT_EQ(mapped.code, c.code == kSame ? c.status : c.code) << "status " << c.status;
        // The fault code stays null when none came in, which is what makes MakeErrorRecord take
        // the texts from the table.
        EXPECT_EQ(mapped.faultcode, nullptr) << "status " << c.status;
    }
    // Every code of the runtime's header is in the table above: they run
    // from SOAP_EOF to SOAP_END_TAG without a gap, and SOAP_ERR.
    for (int status = SOAP_EOF; status <= SOAP_ERR; status = status == SOAP_END_TAG ? SOAP_ERR : status + 1) {
        // The loop steps from SOAP_END_TAG straight to SOAP_ERR and ends after it. A code added to
        // the runtime between SOAP_EOF and SOAP_END_TAG fails here until it has a row above.
        bool listed = false;
        for (const Case& c : cases) listed = listed || c.status == status;
        EXPECT_TRUE(listed) << "status " << status;
    }
}

// Only SOAP_FAULT is renumbered by its fault code, to 2 for a server or receiver and 1 for a
// client or sender, whatever the prefix. The same client code with SOAP_TCP_ERROR stays 20. From
// 200 to 299 the result is 26 and the texts are replaced, even those passed in. The rows for 100,
// 404 and 599 keep their number and get the HTTP texts. 600 is past that range, so it becomes 1600
// and "msg" goes through.
TEST(LobbyErrorRecord, FaultTextsPassAndHttpStatusesAreNamed) {
    struct Case {
        int status;
        const char* faultcode;
        int code;
        const char* faultcodeOut;
        const char* faultstringOut;
    };
    const Case cases[] = {
        // The runtime reports every SOAP fault as 12: the fault code says whose.
        {SOAP_FAULT, "SOAP-ENV:Server", 2, "SOAP-ENV:Server", "msg"},
        {SOAP_FAULT, "env:Receiver", 2, "env:Receiver", "msg"},
        {SOAP_FAULT, "SOAP-ENV:Client", 1, "SOAP-ENV:Client", "msg"},
        {SOAP_FAULT, "SOAP-ENV:Sender", 1, "SOAP-ENV:Sender", "msg"},
        {SOAP_FAULT, "SOAP-ENV:MustUnderstand", 12, "SOAP-ENV:MustUnderstand", "msg"},
        {SOAP_FAULT, nullptr, 12, nullptr, "msg"},
        {SOAP_TCP_ERROR, "SOAP-ENV:Client", 20, "SOAP-ENV:Client", "msg"},
        // An HTTP answer whose body is no envelope; another HTTP status.
        {200, "SOAP-ENV:Client", 26, "SOAP_VERSIONMISMATCH", "SOAP version mismatch or no SOAP message"},
        {299, nullptr, 26, "SOAP_VERSIONMISMATCH", "SOAP version mismatch or no SOAP message"},
        {404, nullptr, 404, "SOAP-ENV:Server", "HTTP error"},
        {100, nullptr, 100, "SOAP-ENV:Server", "HTTP error"},
        {599, nullptr, 599, "SOAP-ENV:Server", "HTTP error"},
        {600, nullptr, 1600, nullptr, "msg"},
    };
    for (const Case& c : cases) {
        const VRAN_SOAP::RuntimeStatus mapped = VRAN_SOAP::MapRuntimeStatus(c.status, c.faultcode, "msg");
        EXPECT_EQ(mapped.code, c.code) << c.status;
        // EXPECT_STREQ takes two null pointers as equal but null and "" as different, so the null
        // rows check that no empty text is put in.
        EXPECT_STREQ(mapped.faultcode, c.faultcodeOut) << c.status;
        EXPECT_STREQ(mapped.faultstring, c.faultstringOut) << c.status;
    }
    // A 404's record is a server-side fault that is no exception of the lobby.
    const auto mapped = VRAN_SOAP::MapRuntimeStatus(404, nullptr, nullptr);
    // The table has no row for 404. The fault code filled in by the mapping is what keeps this
    // record from being printed as an unknown fault.
    const auto record = VRAN_SOAP::MakeErrorRecord(mapped.code, mapped.faultcode, mapped.faultstring, nullptr);
    EXPECT_STREQ(record->what(), "{ 404, 'SOAP-ENV:Server', 'HTTP error', 'No detailed message' }");
}
