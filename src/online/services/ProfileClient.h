// The user-profiles service's client: a user's whole profile (what the
// online alerts show of the player behind a challenge), its values as the
// game holds them, and the service's fault names.
//
// Text forms as the lobby's values: "{ " and the fields in order separated
// by ", ", then " }"; the two flags as 0 or 1 (any other number reads as 1).
#pragma once

#include "online/services/LobbyTypes.h"
#include "online/soapbase/Session.h"
#include "online/soapbase/Value.h"

#include "KOBUserProfilesStub.h"

#include <cstdint>
#include <iosfwd>

namespace KOBUserProfiles {

inline constexpr const char* kServiceName = "KOBUserProfiles";
// After the server's base address ("http://127.0.0.1").
inline constexpr const char* kEndpointSuffix = ":16087/KOBUserProfiles.fcgi";
inline constexpr const char* kFaultPrefix = "VRAN::KOBUserProfiles::";

using KOBLobby::Record;

// A profile's yes/no fact. Set until the lobby says otherwise: a new or
// cleared profile has it set.
class Flag : public VRAN_SOAP::SoapValue<xsd__boolean> {
public:
    Flag() = default;
    Flag(bool value) : m_Value(value) {}  // NOLINT: a truth value converts
    Flag& operator=(const xsd__boolean* soap) {
        if (soap != nullptr) m_Value = *soap != false_;
        return *this;
    }
    explicit operator bool() const { return m_Value; }

    void Print(std::ostream& out) const override;
    void Read(std::istream& in) override;
    void Clear() override { m_Value = true; }
    xsd__boolean ToSoap(VRAN_SOAP::Allocator&) const override { return m_Value ? true_ : false_; }

private:
    bool m_Value = true;
};

class MatchResult : public Record<MatchResult, KOBUserProfiles__MatchResult> {
    KOBLOBBY_RECORD(MatchResult, KOBUserProfiles__MatchResult);
    KOBLOBBY_FIELD(std::int64_t, Team1Score);
    KOBLOBBY_FIELD(std::int64_t, Team2Score);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Team1Score, s.Team1Score);
        f(v.m_Team2Score, s.Team2Score);
    }
};

class ExhibitionProfile : public Record<ExhibitionProfile, KOBUserProfiles__ExhibitionProfile> {
    KOBLOBBY_RECORD(ExhibitionProfile, KOBUserProfiles__ExhibitionProfile);
    KOBLOBBY_FIELD(std::int64_t, Rank);
    KOBLOBBY_FIELD(std::int64_t, GamesPlayed);
    KOBLOBBY_FIELD(std::int64_t, GamesWon);
    KOBLOBBY_FIELD(std::int64_t, GamesLost);
    KOBLOBBY_FIELD(std::int64_t, GamesDrawn);
    KOBLOBBY_FIELD(std::int64_t, GoalsScored);
    KOBLOBBY_FIELD(std::int64_t, GoalsConceded);
    KOBLOBBY_FIELD(std::int64_t, YellowCards);
    KOBLOBBY_FIELD(std::int64_t, RedCards);
    KOBLOBBY_FIELD(MatchResult, BiggestWin);
    KOBLOBBY_FIELD(MatchResult, BiggestLoss);
    KOBLOBBY_FIELD(VRAN_SOAP::String, Form);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Rank, s.Rank);
        f(v.m_GamesPlayed, s.GamesPlayed);
        f(v.m_GamesWon, s.GamesWon);
        f(v.m_GamesLost, s.GamesLost);
        f(v.m_GamesDrawn, s.GamesDrawn);
        f(v.m_GoalsScored, s.GoalsScored);
        f(v.m_GoalsConceded, s.GoalsConceded);
        f(v.m_YellowCards, s.YellowCards);
        f(v.m_RedCards, s.RedCards);
        f(v.m_BiggestWin, s.BiggestWin);
        f(v.m_BiggestLoss, s.BiggestLoss);
        f(v.m_Form, s.Form);
    }
};

class CooperativeProfile : public Record<CooperativeProfile, KOBUserProfiles__CooperativeProfile> {
    KOBLOBBY_RECORD(CooperativeProfile, KOBUserProfiles__CooperativeProfile);
    KOBLOBBY_FIELD(std::int64_t, Played);
    KOBLOBBY_FIELD(std::int64_t, Pass);
    KOBLOBBY_FIELD(std::int64_t, Cross);
    KOBLOBBY_FIELD(std::int64_t, Dribble);
    KOBLOBBY_FIELD(std::int64_t, Tackle);
    KOBLOBBY_FIELD(std::int64_t, ShotAccuracy);
    KOBLOBBY_FIELD(std::int64_t, DisciplinaryPoints);
    KOBLOBBY_FIELD(std::int64_t, Goals);
    KOBLOBBY_FIELD(std::int64_t, Assists);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Played, s.Played);
        f(v.m_Pass, s.Pass);
        f(v.m_Cross, s.Cross);
        f(v.m_Dribble, s.Dribble);
        f(v.m_Tackle, s.Tackle);
        f(v.m_ShotAccuracy, s.ShotAccuracy);
        f(v.m_DisciplinaryPoints, s.DisciplinaryPoints);
        f(v.m_Goals, s.Goals);
        f(v.m_Assists, s.Assists);
    }
};

class UserProfile : public Record<UserProfile, KOBUserProfiles__UserProfile> {
    KOBLOBBY_RECORD(UserProfile, KOBUserProfiles__UserProfile);
    KOBLOBBY_FIELD(std::int64_t, UserID);
    KOBLOBBY_FIELD(VRAN_SOAP::String, UserName);
    KOBLOBBY_FIELD(std::int64_t, Karma);
    KOBLOBBY_FIELD(Flag, UserIsBuddy);
    KOBLOBBY_FIELD(Flag, UserIsIgnored);
    KOBLOBBY_FIELD(ExhibitionProfile, Exhibition);
    KOBLOBBY_FIELD(CooperativeProfile, Cooperative);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_UserID, s.UserID);
        f(v.m_UserName, s.UserName);
        f(v.m_Karma, s.Karma);
        f(v.m_UserIsBuddy, s.UserIsBuddy);
        f(v.m_UserIsIgnored, s.UserIsIgnored);
        f(v.m_Exhibition, s.Exhibition);
        f(v.m_Cooperative, s.Cooperative);
    }
};

// Each method returns the runtime's status and leaves the outcome in the
// session; a failed call leaves the output as it was.
class Client : public VRAN_SOAP::Client {
public:
    Client(const char* endpoint, VRAN_SOAP::Session* session, VRAN_SOAP::Logger* logger);
    ~Client() override;
    void Reserved() override {}

    int getUserProfile(const std::int64_t& UserID, UserProfile& Profile);
};

const VRAN_SOAP::String& NotLoggedIn();
const VRAN_SOAP::String& UserNotFound();
bool IsNotLoggedIn(const VRAN_SOAP::Exception& e);

}  // namespace KOBUserProfiles
