// The lobby service's values as the game holds them: one class for each
// lobby record it sends or receives, each a wrapper value (copied, kept in
// sequences, printed to the client log and read back from that text) that
// converts from and to its generated record.
//
// Text form: "{ " and the fields in order, separated by ", ", then " }".
// Whole numbers are decimal, texts quoted (String), truth values 0 or 1,
// enumerations by their log texts (underscores where the wire has hyphens:
// "OWN_GOAL" is "OWN-GOAL" in a message). Reading is all or nothing: a text
// that does not follow the form leaves the value as it was and the stream
// failed.
#pragma once

#include "online/soapbase/Sequence.h"
#include "online/soapbase/Value.h"

// The envelope's declarations first: a service's stub header turns them off.
#include "envH.h"
#include "KOBLobbyStub.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>

namespace KOBLobby {

// ------------------------------------------------ enumerations' log texts
template <class E>
struct LogTexts;  // static const char* const texts[]; static constexpr int count
#define KOBLOBBY_LOG_TEXTS(E, N)                                                                              \
    template <>                                                                                                \
    struct LogTexts<E> {                                                                                       \
        static const char* const texts[N];                                                                     \
        static constexpr int count = N;                                                                        \
    }
KOBLOBBY_LOG_TEXTS(KOBLobby__AvailabilityStatus, 3);
KOBLOBBY_LOG_TEXTS(KOBLobby__QuitReasonType, 4);
KOBLOBBY_LOG_TEXTS(KOBLobby__MatchEventType, 10);
KOBLOBBY_LOG_TEXTS(KOBLobby__MatchLength, 5);
KOBLOBBY_LOG_TEXTS(KOBLobby__ExtraTimeFormat, 4);
#undef KOBLOBBY_LOG_TEXTS

namespace detail {
// The longest enumeration token that is compared with the log texts.
inline constexpr std::size_t kLongestToken = 198;
// A value's log text; false (nothing written, the stream failed) outside
// the list.
bool PrintEnum(std::ostream& out, long long value, const char* const* texts, int count);
// The next token matched against texts; value changes only on a match.
bool ReadEnum(std::istream& in, int& value, const char* const* texts, int count);
}  // namespace detail

template <class E>
void PrintEnum(std::ostream& out, E value) {
    detail::PrintEnum(out, static_cast<long long>(value), LogTexts<E>::texts, LogTexts<E>::count);
}
template <class E>
void ReadEnum(std::istream& in, E& value) {
    int read = 0;
    if (detail::ReadEnum(in, read, LogTexts<E>::texts, LogTexts<E>::count)) value = static_cast<E>(read);
}

// The log text of a quit reason; empty outside the list.
std::string ToText(KOBLobby__QuitReasonType reason);

// A generated list into a sequence: built aside, then swapped in, so that a
// conversion that runs out of memory leaves the old elements. Only the items
// that were read are reserved.
template <class Seq, class List>
void AssignList(Seq& sequence, const List& list) {
    typename Seq::Elements fresh;
    if (list.__ptr != nullptr && list.__size > 0) {
        fresh.reserve(static_cast<std::size_t>(list.__size));
        for (int i = 0; i < list.__size; ++i) fresh.emplace_back(&list.__ptr[i]);
    }
    static_cast<typename Seq::Elements&>(sequence).swap(fresh);
}

// ----------------------------------------------------------- the record base
namespace detail {

// One field's text form and conversions, chosen by its kind.
struct PrintField {
    std::ostream& out;
    bool first = true;
    void Separate();
    void operator()(const std::int64_t& field);
    void operator()(const xsd__boolean& field);
    void operator()(const VRAN_SOAP::Value& field);
    template <class E>
    auto operator()(const E& field) -> decltype(LogTexts<E>::count, void()) {
        Separate();
        PrintEnum(out, field);
    }
};

struct ReadField {
    std::istream& in;
    bool first = true;
    bool Separate();
    void operator()(std::int64_t& field);
    void operator()(xsd__boolean& field);
    void operator()(VRAN_SOAP::Value& field);
    template <class E>
    auto operator()(E& field) -> decltype(LogTexts<E>::count, void()) {
        if (Separate()) ReadEnum(in, field);
    }
};

struct ClearField {
    void operator()(std::int64_t& field) { field = 0; }
    void operator()(VRAN_SOAP::Value& field) { field.Clear(); }
    template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
    void operator()(E& field) {
        field = static_cast<E>(0);
    }
};

// Program-side field from the generated one.
inline void FromSoap(std::int64_t& field, const LONG64& soap) { field = soap; }
inline void FromSoap(VRAN_SOAP::String& field, char* const& soap) { field = VRAN_SOAP::String(soap); }
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
void FromSoap(E& field, const E& soap) {
    field = soap;
}
template <class Prog, class Elem, class List>
void FromSoap(VRAN_SOAP::Sequence<Prog, Elem, List>& field, const List& soap) {
    AssignList(field, soap);
}
template <class Value, class Soap, class = decltype(std::declval<Value&>() = std::declval<const Soap*>())>
void FromSoap(Value& field, const Soap& soap) {
    field = &soap;
}

// The generated field from the program-side one.
inline void ToSoap(LONG64& soap, const std::int64_t& field, VRAN_SOAP::Allocator&) { soap = field; }
template <class E, class = std::enable_if_t<std::is_enum_v<E>>>
void ToSoap(E& soap, const E& field, VRAN_SOAP::Allocator&) {
    soap = field;
}
template <class Soap>
void ToSoap(Soap& soap, const VRAN_SOAP::SoapValue<Soap>& field, VRAN_SOAP::Allocator& allocator) {
    soap = field.ToSoap(allocator);
}

}  // namespace detail

// A lobby value of generated form Soap. Derived lists its fields once, with
// the generated record's matching members, in
//   template <class Self, class S, class F> static void Fields(Self&, S&, F&&);
// and this base makes the text form, Clear and both conversions from it.
template <class Derived, class Soap>
class Record : public VRAN_SOAP::SoapValue<Soap> {
public:
    void Print(std::ostream& out) const override {
        out << "{ ";
        detail::PrintField print{out};
        Soap unused{};
        Derived::Fields(Self(), unused, [&](const auto& field, const auto&) { print(field); });
        out << " }";
    }

    void Read(std::istream& in) override {
        if (!VRAN_SOAP::TextForm::Expect(in, '{')) return;
        Derived read;
        detail::ReadField field{in};
        Soap unused{};
        Derived::Fields(read, unused, [&](auto& value, auto&) {
            if (in) field(value);
        });
        if (!VRAN_SOAP::TextForm::Expect(in, '}')) return;
        Self() = std::move(read);
    }

    void Clear() override {
        Soap unused{};
        Derived::Fields(Self(), unused, [](auto& field, auto&) { detail::ClearField{}(field); });
    }

    Soap ToSoap(VRAN_SOAP::Allocator& allocator) const override {
        Soap soap{};
        Derived::Fields(Self(), soap, [&](const auto& field, auto& out) { detail::ToSoap(out, field, allocator); });
        return soap;
    }

protected:
    Record() = default;
    Record(const Record&) = default;
    Record& operator=(const Record&) = default;

    // Every field from the generated record (a null record changes nothing).
    void Assign(const Soap* soap) {
        if (soap == nullptr) return;
        Derived::Fields(Self(), *soap, [](auto& field, const auto& in) { detail::FromSoap(field, in); });
    }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
    const Derived& Self() const { return static_cast<const Derived&>(*this); }
};

// Each class: default (cleared), copy, from and assignment from a pointer to
// its generated record; Get/Set of each field. The other services' values
// are made the same way.
#define KOBLOBBY_RECORD(Class, Soap)                                 \
public:                                                              \
    Class() = default;                                               \
    Class(const Class&) = default;                                   \
    Class& operator=(const Class&) = default;                        \
    explicit Class(const Soap* soap) { Assign(soap); }               \
    Class& operator=(const Soap* soap) {                             \
        Assign(soap);                                                \
        return *this;                                                \
    }                                                                \
    ~Class() override = default;                                     \
    friend class Record<Class, Soap>
#define KOBLOBBY_FIELD(Type, Name)                                   \
public:                                                              \
    const Type& Get##Name() const { return m_##Name; }               \
    void Set##Name(const Type& value) { m_##Name = value; }          \
                                                                     \
private:                                                             \
    Type m_##Name {}

// A pair whose name ends in "Password" prints its value masked, as the
// client log masks every password.
class StringTuple : public Record<StringTuple, KOBLobby__StringTuple> {
    KOBLOBBY_RECORD(StringTuple, KOBLobby__StringTuple);

public:
    void Print(std::ostream& out) const override;

    KOBLOBBY_FIELD(VRAN_SOAP::String, Name);
    KOBLOBBY_FIELD(VRAN_SOAP::String, Value);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Name, s.Name);
        f(v.m_Value, s.Value);
    }
};
using StringTuples = VRAN_SOAP::Sequence<StringTuple, KOBLobby__StringTuple, KOBLobby__StringTupleList>;

class User : public Record<User, KOBLobby__User> {
    KOBLOBBY_RECORD(User, KOBLobby__User);
    KOBLOBBY_FIELD(std::int64_t, UserID);
    KOBLOBBY_FIELD(VRAN_SOAP::String, UserName);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_UserID, s.UserID);
        f(v.m_UserName, s.UserName);
    }
};

class RoomMember : public Record<RoomMember, KOBLobby__RoomMember> {
    KOBLOBBY_RECORD(RoomMember, KOBLobby__RoomMember);
    KOBLOBBY_FIELD(User, Manager);
    KOBLOBBY_FIELD(std::int64_t, TeamID);
    KOBLOBBY_FIELD(VRAN_SOAP::String, TeamName);
    KOBLOBBY_FIELD(KOBLobby__AvailabilityStatus, Status);
    KOBLOBBY_FIELD(std::int64_t, Rank);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Manager, s.Manager);
        f(v.m_TeamID, s.TeamID);
        f(v.m_TeamName, s.TeamName);
        f(v.m_Status, s.Status);
        f(v.m_Rank, s.Rank);
    }
};
using RoomMembers = VRAN_SOAP::Sequence<RoomMember, KOBLobby__RoomMember, KOBLobby__RoomMemberList>;

class Event : public Record<Event, KOBLobby__Event> {
    KOBLOBBY_RECORD(Event, KOBLobby__Event);
    KOBLOBBY_FIELD(std::int64_t, SenderID);
    KOBLOBBY_FIELD(std::int64_t, Class);
    KOBLOBBY_FIELD(std::int64_t, Code);
    KOBLOBBY_FIELD(VRAN_SOAP::String, Message);
    KOBLOBBY_FIELD(StringTuples, Data);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_SenderID, s.SenderID);
        f(v.m_Class, s.Class);
        f(v.m_Code, s.Code);
        f(v.m_Message, s.Message);
        f(v.m_Data, s.Data);
    }
};
using Events = VRAN_SOAP::Sequence<Event, KOBLobby__Event, KOBLobby__EventList>;

class SquadPosition : public Record<SquadPosition, KOBLobby__SquadPosition> {
    KOBLOBBY_RECORD(SquadPosition, KOBLobby__SquadPosition);
    KOBLOBBY_FIELD(std::int64_t, TeamPlayerID);
    KOBLOBBY_FIELD(std::int64_t, RoleCode);
    KOBLOBBY_FIELD(std::int64_t, FormationFlag);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_TeamPlayerID, s.TeamPlayerID);
        f(v.m_RoleCode, s.RoleCode);
        f(v.m_FormationFlag, s.FormationFlag);
    }
};
using SquadPositions = VRAN_SOAP::Sequence<SquadPosition, KOBLobby__SquadPosition, KOBLobby__SquadPositionList>;

class Team : public Record<Team, KOBLobby__Team> {
    KOBLOBBY_RECORD(Team, KOBLobby__Team);
    KOBLOBBY_FIELD(std::int64_t, TeamID);
    KOBLOBBY_FIELD(VRAN_SOAP::String, TeamName);
    KOBLOBBY_FIELD(std::int64_t, RegionID);
    KOBLOBBY_FIELD(std::int64_t, StarRating);
    KOBLOBBY_FIELD(std::int64_t, DefaultStrategy);
    KOBLOBBY_FIELD(std::int64_t, NumDefenders);
    KOBLOBBY_FIELD(std::int64_t, NumAttackers);
    KOBLOBBY_FIELD(std::int64_t, NumMidfielders);
    KOBLOBBY_FIELD(std::int64_t, CaptainRoleCode);
    KOBLOBBY_FIELD(std::int64_t, RightCornerRoleCode);
    KOBLOBBY_FIELD(std::int64_t, LeftCornerRoleCode);
    KOBLOBBY_FIELD(std::int64_t, FreeKickRoleCode);
    KOBLOBBY_FIELD(std::int64_t, PenaltyKickRoleCode);
    KOBLOBBY_FIELD(KOBLobby::SquadPositions, SquadPositions);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_TeamID, s.TeamID);
        f(v.m_TeamName, s.TeamName);
        f(v.m_RegionID, s.RegionID);
        f(v.m_StarRating, s.StarRating);
        f(v.m_DefaultStrategy, s.DefaultStrategy);
        f(v.m_NumDefenders, s.NumDefenders);
        f(v.m_NumAttackers, s.NumAttackers);
        f(v.m_NumMidfielders, s.NumMidfielders);
        f(v.m_CaptainRoleCode, s.CaptainRoleCode);
        f(v.m_RightCornerRoleCode, s.RightCornerRoleCode);
        f(v.m_LeftCornerRoleCode, s.LeftCornerRoleCode);
        f(v.m_FreeKickRoleCode, s.FreeKickRoleCode);
        f(v.m_PenaltyKickRoleCode, s.PenaltyKickRoleCode);
        f(v.m_SquadPositions, s.SquadPositions);
    }
};

class CoopPlayResults : public Record<CoopPlayResults, KOBLobby__CoopPlayResults> {
    KOBLOBBY_RECORD(CoopPlayResults, KOBLobby__CoopPlayResults);
    KOBLOBBY_FIELD(std::int64_t, Crossing);
    KOBLOBBY_FIELD(std::int64_t, Passing);
    KOBLOBBY_FIELD(std::int64_t, Dribbling);
    KOBLOBBY_FIELD(std::int64_t, Tackling);
    KOBLOBBY_FIELD(std::int64_t, ShotAccuracy);
    KOBLOBBY_FIELD(std::int64_t, Assists);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Crossing, s.Crossing);
        f(v.m_Passing, s.Passing);
        f(v.m_Dribbling, s.Dribbling);
        f(v.m_Tackling, s.Tackling);
        f(v.m_ShotAccuracy, s.ShotAccuracy);
        f(v.m_Assists, s.Assists);
    }
};

class MatchEvent : public Record<MatchEvent, KOBLobby__MatchEvent> {
    KOBLOBBY_RECORD(MatchEvent, KOBLobby__MatchEvent);
    KOBLOBBY_FIELD(std::int64_t, UserID);
    KOBLOBBY_FIELD(std::int64_t, TeamPlayerID);
    KOBLOBBY_FIELD(std::int64_t, Time);
    KOBLOBBY_FIELD(KOBLobby__MatchEventType, Event);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_UserID, s.UserID);
        f(v.m_TeamPlayerID, s.TeamPlayerID);
        f(v.m_Time, s.Time);
        f(v.m_Event, s.Event);
    }
};
using MatchEvents = VRAN_SOAP::Sequence<MatchEvent, KOBLobby__MatchEvent, KOBLobby__MatchEventList>;

class TeamMatchTerritory : public Record<TeamMatchTerritory, KOBLobby__TeamMatchTerritory> {
    KOBLOBBY_RECORD(TeamMatchTerritory, KOBLobby__TeamMatchTerritory);
    KOBLOBBY_FIELD(std::int64_t, HomeTerritory);
    KOBLOBBY_FIELD(std::int64_t, MidfieldTerritory);
    KOBLOBBY_FIELD(std::int64_t, AwayTerritory);
    KOBLOBBY_FIELD(std::int64_t, Possession);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_HomeTerritory, s.HomeTerritory);
        f(v.m_MidfieldTerritory, s.MidfieldTerritory);
        f(v.m_AwayTerritory, s.AwayTerritory);
        f(v.m_Possession, s.Possession);
    }
};

class MatchSettings : public Record<MatchSettings, KOBLobby__MatchSettings> {
    KOBLOBBY_RECORD(MatchSettings, KOBLobby__MatchSettings);
    KOBLOBBY_FIELD(KOBLobby__MatchLength, Length);
    KOBLOBBY_FIELD(KOBLobby__ExtraTimeFormat, ETFormat);
    KOBLOBBY_FIELD(xsd__boolean, Penalties);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Length, s.Length);
        f(v.m_ETFormat, s.ETFormat);
        f(v.m_Penalties, s.Penalties);
    }
};

class MatchInitialisationData : public Record<MatchInitialisationData, KOBLobby__MatchInitialisationData> {
    KOBLOBBY_RECORD(MatchInitialisationData, KOBLobby__MatchInitialisationData);
    KOBLOBBY_FIELD(MatchSettings, Settings);
    KOBLOBBY_FIELD(std::int64_t, StadiumID);
    KOBLOBBY_FIELD(std::int64_t, RefStrictness);
    KOBLOBBY_FIELD(std::int64_t, TimeOfDay);
    KOBLOBBY_FIELD(std::int64_t, Weather);
    KOBLOBBY_FIELD(std::int64_t, Temperature);
    KOBLOBBY_FIELD(Team, Team1);
    KOBLOBBY_FIELD(Team, Team2);
    template <class Self, class S, class F>
    static void Fields(Self& v, S& s, F&& f) {
        f(v.m_Settings, s.Settings);
        f(v.m_StadiumID, s.StadiumID);
        f(v.m_RefStrictness, s.RefStrictness);
        f(v.m_TimeOfDay, s.TimeOfDay);
        f(v.m_Weather, s.Weather);
        f(v.m_Temperature, s.Temperature);
        f(v.m_Team1, s.Team1);
        f(v.m_Team2, s.Team2);
    }
};


}  // namespace KOBLobby
