// The user-profiles, user-rankings and messenger services: the profile
// client's request and replies, the profile values' text forms, the three
// not-logged-in tests, and records of the three message models written and
// read back by the generated code.
#include "online/generated/Namespaces.h"
#include "online/services/LobbyClient.h"
#include "online/services/LoginClient.h"
#include "online/services/MessengerClient.h"
#include "online/services/ProfileClient.h"
#include "online/services/RankingsClient.h"

#include "KOBMessengerH.h"
#include "KOBUserProfilesH.h"
#include "KOBUserRankingsH.h"
#include "MemorySoap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

using soaptest::BodyOf;

// The client is declared here, after the base's members, so the session and logger it points to
// are built before it and destroyed after it. The address only shapes the request, as the calls go
// to memory.
class ProfileClientTest : public soaptest::MemorySoapTest {
protected:
    void Reply(const std::string& body) {
        SetReply(soaptest::Http(soaptest::Envelope("KOBUserProfiles", soaptest::kSessionHeader, body)));
    }

    KOBUserProfiles::Client client{"http://127.0.0.1:16087/KOBUserProfiles.fcgi", &session, &logger};
};

TEST_F(ProfileClientTest, GoldenRequestAndReplies) {
    // Leaves out many elements on purpose, among them Exhibition's draws up to its biggest loss,
    // to show that absent numbers read as 0.
    Reply("<KOBUserProfiles:getUserProfileResponse><Profile><UserID>7</UserID><UserName>robot1</UserName>"
          "<Karma>-3</Karma><UserIsBuddy>true</UserIsBuddy><UserIsIgnored>false</UserIsIgnored><Exhibition>"
          "<Rank>2</Rank><GamesPlayed>4</GamesPlayed><GamesWon>3</GamesWon><GoalsScored>9</GoalsScored>"
          "<BiggestWin><Team1Score>5</Team1Score><Team2Score>0</Team2Score></BiggestWin><Form>WWL</Form>"
          "</Exhibition><Cooperative><Assists>6</Assists></Cooperative></Profile>"
          "</KOBUserProfiles:getUserProfileResponse>");
    KOBUserProfiles::UserProfile profile;
    // An id of 2^40 + 1 does not fit in 32 bits. It must go out in full as 1099511627777, although
    // the element is typed xsd:int.
    client.getUserProfile((std::int64_t{1} << 40) + 1, profile);
    EXPECT_EQ(BodyOf(memory.request), "<KOBUserProfiles:getUserProfile><UserID xsi:type=\"xsd:int\">1099511627777"
                                      "</UserID></KOBUserProfiles:getUserProfile>");
    EXPECT_NE(memory.request.find("POST /KOBUserProfiles.fcgi HTTP/1.1"), std::string::npos);
    EXPECT_NE(memory.request.find("xmlns:KOBUserProfiles=\"urn:KOBUserProfiles-schema\""), std::string::npos);
    ASSERT_FALSE(client.HasError());
    // In the text form the given values stand among the zeros of the absent ones: GoalsScored 9 is
    // the sixth number of Exhibition, and Assists 6 the last of the nine in Cooperative.
    EXPECT_EQ(VRAN_SOAP::ToString(profile),
              "{ 7, 'robot1', -3, 1, 0, { 2, 4, 3, 0, 0, 9, 0, 0, 0, { 5, 0 }, { 0, 0 }, 'WWL' }, "
              "{ 0, 0, 0, 0, 0, 0, 0, 0, 6 } }");

    // Without a UserName the name is empty; the flags are the reply's.
    Reply("<KOBUserProfiles:getUserProfileResponse><Profile><UserID>8</UserID></Profile>"
          "</KOBUserProfiles:getUserProfileResponse>");
    // The same profile object is used again, so the name and buddy flag from the first reply must
    // be replaced and not left standing.
    client.getUserProfile(8, profile);
    ASSERT_FALSE(client.HasError());
    EXPECT_EQ(profile.GetUserID(), 8);
    EXPECT_TRUE(profile.GetUserName().empty());
    // A new profile has this flag set, but a reply without the element turns it off.
    EXPECT_FALSE(static_cast<bool>(profile.GetUserIsBuddy()));

    // A failed call leaves the profile as it was.
    Reply("<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>VRAN::KOBUserProfiles::UserNotFound"
          "</faultstring></SOAP-ENV:Fault>");
    // A mark that neither the call's id 5 nor the earlier replies could leave behind.
    profile.SetUserID(99);
    client.getUserProfile(5, profile);
    ASSERT_TRUE(client.IsException());
    EXPECT_EQ(profile.GetUserID(), 99);
    EXPECT_FALSE(KOBUserProfiles::IsNotLoggedIn(client.GetException()));
}

TEST(ProfileTextFormTest, FlagsAreSetByDefaultAndReadAsNumbers) {
    KOBUserProfiles::UserProfile profile;
    // Both flags are 1 in a new profile, while the numbers are 0 and the texts empty.
    EXPECT_EQ(VRAN_SOAP::ToString(profile),
              "{ 0, '', 0, 1, 1, { 0, 0, 0, 0, 0, 0, 0, 0, 0, { 0, 0 }, { 0, 0 }, '' }, "
              "{ 0, 0, 0, 0, 0, 0, 0, 0, 0 } }");
    profile.SetUserIsBuddy(false);
    profile.SetUserIsIgnored(false);
    // Clear goes back to the defaults, which for the two flags means set, not off.
    profile.Clear();
    EXPECT_TRUE(static_cast<bool>(profile.GetUserIsBuddy()));
    EXPECT_TRUE(static_cast<bool>(profile.GetUserIsIgnored()));

    // Different values in neighbouring places, so that a field read from the wrong position shows
    // up. The 7 stands where a flag is expected.
    const std::string text = "{ 3, 'x', 1, 7, 0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, { 10, 11 }, { 12, 13 }, 'WD' }, "
                             "{ 1, 2, 3, 4, 5, 6, 7, 8, 9 } }";
    ASSERT_TRUE(profile.FromText(text));
    EXPECT_TRUE(static_cast<bool>(profile.GetUserIsBuddy()));  // 7 reads as 1
    EXPECT_FALSE(static_cast<bool>(profile.GetUserIsIgnored()));
    // Of the two score pairs the second is the biggest loss, so its Team2Score is 13.
    EXPECT_EQ(profile.GetExhibition().GetBiggestLoss().GetTeam2Score(), 13);
    EXPECT_EQ(VRAN_SOAP::ToString(profile),
              "{ 3, 'x', 1, 1, 0, { 1, 2, 3, 4, 5, 6, 7, 8, 9, { 10, 11 }, { 12, 13 }, 'WD' }, "
              "{ 1, 2, 3, 4, 5, 6, 7, 8, 9 } }");
    // All or nothing: a text cut short changes nothing.
    EXPECT_FALSE(profile.FromText("{ 4, 'y', 1, 0, 0, { 1 } }"));
    // The short text begins with a valid id 4 and name, yet the id stays 3: nothing is taken over
    // until the whole text has been read.
    EXPECT_EQ(profile.GetUserID(), 3);
}

// The three services' not-logged-in tests, each against the others' names.
TEST(ProfileFaultNameTest, NotLoggedInOfEachService) {
    // The messenger and profiles tests accept further text after the name, but the name itself
    // must be complete and in the right case. The rankings service's NotLoggedIn is recognised by
    // none of the three.
    const struct {
        const char* message;
        bool lobby, messenger, profiles;
    } rows[] = {
        {"VRAN::KOBLobby::NotLoggedIn", true, false, false},
        {"VRAN::KOBMessenger::NotLoggedIn", false, true, false},
        {"VRAN::KOBMessenger::NotLoggedIn: session expired", false, true, false},
        {"VRAN::KOBUserProfiles::NotLoggedIn", false, false, true},
        {"VRAN::KOBUserProfiles::NotLoggedIn and more", false, false, true},
        {"VRAN::KOBMessenger::notloggedin", false, false, false},
        {"VRAN::KOBMessenger::NotLogged", false, false, false},
        {"VRAN::KOBUserProfiles::UserNotFound", false, false, false},
        {"VRAN::KOBUserRankings::NotLoggedIn", false, false, false},
    };
    for (const auto& row : rows) {
        VRAN_SOAP::Fault fault;
        // The fault is filled from its text form, with the row's message as the third value. The
        // ASSERT guards against a row whose text does not parse.
        ASSERT_TRUE(fault.FromText(std::string("{ 12, 'SOAP-ENV:Server', '") + row.message + "', '' }"));
        const VRAN_SOAP::Exception e(fault);
        EXPECT_EQ(KOBLobby::IsNotLoggedIn(e), row.lobby) << row.message;
        EXPECT_EQ(KOBMessenger::IsNotLoggedIn(e), row.messenger) << row.message;
        EXPECT_EQ(KOBUserProfiles::IsNotLoggedIn(e), row.profiles) << row.message;
    }
    // Code 12 still has a name, while 13 gives an empty string and no error.
    EXPECT_EQ(KOBMessenger::FaultName(12), VRAN_SOAP::String("VRAN::KOBMessenger::OtherBuddyListFull"));
    EXPECT_EQ(KOBMessenger::FaultName(13), VRAN_SOAP::String(""));
    EXPECT_EQ(KOBUserRankings::FaultName(1), VRAN_SOAP::String("VRAN::KOBUserRankings::NoSuchPage"));
    EXPECT_EQ(KOBUserProfiles::UserNotFound(), VRAN_SOAP::String("VRAN::KOBUserProfiles::UserNotFound"));
}

// Records written by the generated writers and read back by the readers.
class MessageModelTest : public ::testing::Test {
protected:
    void SetUp() override { soap = soap_new(); }
    // The streams are detached first, as the context does not own them. Then gSOAP's order
    // applies: soap_destroy for the C++ objects, soap_end for the other managed data, and
    // soap_free for the context itself, which the first two still need.
    void TearDown() override {
        soap->is = nullptr;
        soap->os = nullptr;
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
    // Sets the service's namespace table, runs the given writer into a local stream and returns
    // the text. Each service has its own table, so it is set for each record. The stream is
    // detached before it goes out of scope.
    template <class Write>
    std::string Written(const Namespace* table, Write&& write) {
        soap_set_namespaces(soap, table);
        std::ostringstream out;
        soap->os = &out;
        EXPECT_EQ(write(), SOAP_OK);
        soap->os = nullptr;
        return out.str();
    }
    // Parses the text with the given reader and returns its status, leaving the check to the
    // caller. The input stream is a fixture member because the context keeps pointing at it after
    // the return; strings in the record live in the context and last until TearDown.
    template <class Read>
    int ReadBack(const Namespace* table, const std::string& xml, Read&& read) {
        soap_set_namespaces(soap, table);
        in.str(xml);
        // Giving the stream a new text does not reset its state, so the end-of-file flag of an
        // earlier read would make the next one fail.
        in.clear();
        soap->is = &in;
        return read();
    }
    struct soap* soap = nullptr;
    std::istringstream in;
};

TEST_F(MessageModelTest, RankingsPageAndEntry) {
    using namespace KOBUserRankings;
    struct KOBUserRankings__getHallOfFamePage fresh;
    // Nothing is set after the defaults, so the request shows that zero values and the first
    // ranking type are written out and not left out.
    soap_default_KOBUserRankings__getHallOfFamePage(soap, &fresh);
    const std::string request =
        Written(KOBUserRankings_namespaces, [&] { return soap_write_KOBUserRankings__getHallOfFamePage(soap, &fresh); });
    const std::size_t table = request.find("<Table xsi:type=\"KOBUserRankings:RankingType\">EXHIBITION</Table>");
    const std::size_t division = request.find("<Division xsi:type=\"xsd:int\">0</Division>");
    const std::size_t page = request.find("<RequestedPage xsi:type=\"xsd:int\">0</RequestedPage>");
    const std::size_t size = request.find("<PageSize xsi:type=\"xsd:int\">0</PageSize>");
    ASSERT_NE(table, std::string::npos) << request;
    // The chain also proves that all four elements are there: a missing one would be npos, the
    // largest value, and with size found and the others each smaller than the next, none can be.
    EXPECT_LT(table, division);
    EXPECT_LT(division, page);
    EXPECT_LT(page, size);
    EXPECT_NE(size, std::string::npos);

    // A null Name is left out and reads back null, not empty.
    KOBUserRankings__UserRankingEntry entry;
    soap_default_KOBUserRankings__UserRankingEntry(soap, &entry);
    // Only three fields are set, one of them negative, while Name keeps the null that the defaults
    // give it.
    entry.UserID = 101;
    entry.RankPoints = 7;
    entry.GoalsConceded = -2;
    const std::string xml =
        Written(KOBUserRankings_namespaces, [&] { return soap_write_KOBUserRankings__UserRankingEntry(soap, &entry); });
    EXPECT_EQ(xml.find("<Name"), std::string::npos) << xml;
    KOBUserRankings__UserRankingEntry back;
    ASSERT_EQ(ReadBack(KOBUserRankings_namespaces, xml,
                       [&] { return soap_read_KOBUserRankings__UserRankingEntry(soap, &back); }),
              SOAP_OK);
    EXPECT_EQ(back.UserID, 101);
    EXPECT_EQ(back.RankPoints, 7);
    EXPECT_EQ(back.GoalsConceded, -2);
    EXPECT_EQ(back.Name, nullptr);
}

TEST_F(MessageModelTest, ProfileRecordRoundTrip) {
    using namespace KOBUserProfiles;
    KOBUserProfiles::UserProfile value;
    // The name holds an ampersand and angle brackets, which must be escaped on writing and
    // restored on reading for the round trip to hold.
    ASSERT_TRUE(value.FromText("{ 3, 'Ann & <Bo>', 1, 0, 1, { 1, 2, 3, 4, 5, 6, 7, 8, 9, { 10, 11 }, { 12, 13 }, "
                               "'WD' }, { 1, 2, 3, 4, 5, 6, 7, 8, 9 } }"));
    VRAN_SOAP::Session session{10, 30};
    // The record is made with a session of its own, which stays alive until the end of the test,
    // while writing and reading go through the fixture's context.
    const KOBUserProfiles__UserProfile record = value.ToSoap(session);
    const std::string xml =
        Written(KOBUserProfiles_namespaces, [&] { return soap_write_KOBUserProfiles__UserProfile(soap, &record); });
    KOBUserProfiles__UserProfile back;
    ASSERT_EQ(ReadBack(KOBUserProfiles_namespaces, xml,
                       [&] { return soap_read_KOBUserProfiles__UserProfile(soap, &back); }),
              SOAP_OK);
    // Comparing the text forms covers the nested scores and both flags in one check.
    EXPECT_EQ(VRAN_SOAP::ToString(KOBUserProfiles::UserProfile(&back)), VRAN_SOAP::ToString(value));
}

TEST_F(MessageModelTest, MessengerRecords) {
    using namespace KOBMessenger;
    KOBMessenger__MessageHeader header;
    soap_default_KOBMessenger__MessageHeader(soap, &header);
    header.MessageID = 4;
    header.Type = ROOM_INVITE;
    header.Status = UNREAD;
    // The generated record has plain char pointers; the casts only let literals in, and the writer
    // does not change them.
    header.DateSent = const_cast<char*>("2004-05-17T12:30:45");
    header.From.UserID = 9;
    header.From.Name = const_cast<char*>("user2");
    header.RoomID = 3;
    const std::string xml =
        Written(KOBMessenger_namespaces, [&] { return soap_write_KOBMessenger__MessageHeader(soap, &header); });
    // The constant has an underscore but the text on the wire a hyphen. RoomPassword was never
    // set, so its element is left out and reads back as null.
    EXPECT_NE(xml.find("ROOM-INVITE"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("RoomPassword"), std::string::npos) << xml;
    KOBMessenger__MessageHeader back;
    ASSERT_EQ(ReadBack(KOBMessenger_namespaces, xml,
                       [&] { return soap_read_KOBMessenger__MessageHeader(soap, &back); }),
              SOAP_OK);
    EXPECT_EQ(back.Type, ROOM_INVITE);
    EXPECT_EQ(back.Status, UNREAD);
    EXPECT_EQ(back.From.UserID, 9);
    EXPECT_STREQ(back.From.Name, "user2");
    EXPECT_STREQ(back.DateSent, "2004-05-17T12:30:45");
    EXPECT_EQ(back.RoomPassword, nullptr);

    // The buddy list travels as folders; a list typed as the buddies' own
    // list reads all the same (the runtime checks no list's type, kept).
    const char* folders =
        "<KOBMessenger:getMyBuddyListResponse xmlns:KOBMessenger=\"urn:KOBMessenger-schema\" "
        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><BuddyList xsi:type=\"%s\"><item><ID>1</ID>"
        "<Name>Buddies</Name><Buddies><item><User><UserID>5</UserID></User><isOnline>true</isOnline></item>"
        "</Buddies></item></BuddyList></KOBMessenger:getMyBuddyListResponse>";
    for (const char* type : {"KOBMessenger:BuddyFolderList", "KOBMessenger:BuddyList"}) {
        char text[1024];
        // Puts the list type into the template; the result, with either name, fits well within the
        // 1024 characters.
        std::snprintf(text, sizeof text, folders, type);
        KOBMessenger__getMyBuddyListResponse list;
        ASSERT_EQ(ReadBack(KOBMessenger_namespaces, text,
                           [&] { return soap_read_KOBMessenger__getMyBuddyListResponse(soap, &list); }),
                  SOAP_OK)
            << type;
        // The sizes are asserted before the arrays are indexed, so a list that came back empty
        // ends the test here and reads nothing past its end. The outer list is the folder, the
        // inner one its buddy, user 5.
        ASSERT_EQ(list.BuddyList.__size, 1) << type;
        ASSERT_EQ(list.BuddyList.__ptr[0].Buddies.__size, 1) << type;
        EXPECT_EQ(list.BuddyList.__ptr[0].Buddies.__ptr[0].User.UserID, 5) << type;
        EXPECT_EQ(list.BuddyList.__ptr[0].Buddies.__ptr[0].isOnline, true_) << type;
    }
}

// The messenger's enumeration texts as the runtime reads them. Numbers and
// an empty element are refused, as by the other services (kept).
TEST_F(MessageModelTest, MessengerEnumerationTexts) {
    using namespace KOBMessenger;
    // Accepted texts give the constant's number, 2 or 5. For refused ones the expected 0 is the
    // starting value USER, left untouched. An unknown text and an empty one are told apart by
    // SOAP_TYPE and SOAP_EMPTY.
    const struct {
        const char* text;
        int status;
        int value;
    } types[] = {{"BUDDY-INVITE", SOAP_OK, 2}, {"ROOM-INVITE", SOAP_OK, 5},    {"BUDDY_INVITE", SOAP_TYPE, 0},
                 {"2", SOAP_TYPE, 0},          {"buddy-invite", SOAP_TYPE, 0}, {"", SOAP_EMPTY, 0}};
    for (const auto& row : types) {
        // Set anew for each row, so that a value accepted earlier cannot stand in for one left
        // untouched.
        KOBMessenger__MessageType value = USER;
        EXPECT_EQ(soap_s2KOBMessenger__MessageType(soap, row.text, &value), row.status) << row.text;
        EXPECT_EQ(static_cast<int>(value), row.value) << row.text;
    }
    // Here and below, the variable starts as a different constant from the one expected, so the
    // check shows that the call really stored a value.
    KOBMessenger__RoomType room = PUBLIC_ROOM;
    EXPECT_EQ(soap_s2KOBMessenger__RoomType(soap, "PRIVATE-ROOM", &room), SOAP_OK);
    EXPECT_EQ(room, PRIVATE_ROOM);
    KOBMessenger__MessageStatus status = READ;
    EXPECT_EQ(soap_s2KOBMessenger__MessageStatus(soap, "UNREAD", &status), SOAP_OK);
    EXPECT_EQ(status, UNREAD);
    EXPECT_EQ(soap_s2KOBMessenger__MessageStatus(soap, "unread", &status), SOAP_TYPE);
    EXPECT_STREQ(soap_KOBMessenger__MessageType2s(soap, BUDDY_INVITE_ACCEPTED), "BUDDY-INVITE-ACCEPTED");
    // A value without a name is written as its number, although the reader refuses numbers: such a
    // text could not be read back.
    EXPECT_STREQ(soap_KOBMessenger__MessageType2s(soap, static_cast<KOBMessenger__MessageType>(6)), "6");
    KOBUserRankings::KOBUserRankings__RankingType table = KOBUserRankings::EXHIBITION;
    // The rankings enumeration is just as strict about case, and EXHIBITION in small letters is
    // refused.
    EXPECT_EQ(KOBUserRankings::soap_s2KOBUserRankings__RankingType(soap, "exhibition", &table), SOAP_TYPE);
}

}  // namespace
