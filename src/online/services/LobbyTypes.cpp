/*
 * Gives the lobby's enums and record fields their text form and reads it back. Enums go through
 * tables of names indexed by value; fields go through PrintField and ReadField, which handle one
 * field at a time and put or expect a comma between them. Errors are kept in the stream's state,
 * so a caller learns of a failure by checking the stream.
 */
#include "online/services/LobbyTypes.h"

#include "online/soapbase/Logger.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <sstream>
#include <string_view>

namespace KOBLobby {

// The index is the enum's value, so the order must match the generated enum: 2 prints INGAME.
const char* const LogTexts<KOBLobby__AvailabilityStatus>::texts[3] = {"AVAILABLE", "UNAVAILABLE", "INGAME"};
const char* const LogTexts<KOBLobby__QuitReasonType>::texts[4] = {"USER_QUIT", "DISCONNECT", "NON_COOPERATIVE_PLAY",
                                                                   "ABUSIVE_CONDUCT"};
const char* const LogTexts<KOBLobby__MatchEventType>::texts[10] = {
    "GOAL", "PENALTY", "OWN_GOAL", "SHOT_ON_TARGET", "SHOT_OFF_TARGET",
    "OFFSIDE", "CORNER", "FOUL", "RED_CARD", "YELLOW_CARD"};
const char* const LogTexts<KOBLobby__MatchLength>::texts[5] = {"FOUR", "SIX", "EIGHT", "TEN", "TWENTY"};
const char* const LogTexts<KOBLobby__ExtraTimeFormat>::texts[4] = {"GOLDENGOAL", "SILVERGOAL", "EXTRATIME",
                                                                    "NOEXTRATIME"};

// A reason outside the table sets failbit in PrintEnum, which becomes an empty string here.
std::string ToText(KOBLobby__QuitReasonType reason) {
    std::ostringstream out;
    PrintEnum(out, reason);
    return out.fail() ? std::string() : out.str();
}

void StringTuple::Print(std::ostream& out) const {
    const std::string_view name(m_Name.c_str(), m_Name.size());
    // The name decides: for a masked one the mask is printed in place of the value.
    if (!VRAN_SOAP::Logger::IsMasked(name)) {
        Record::Print(out);
        return;
    }
    out << "{ ";
    m_Name.Print(out);
    out << ", " << VRAN_SOAP::Logger::kMask << " }";
}

namespace detail {

bool PrintEnum(std::ostream& out, long long value, const char* const* texts, int count) {
    // With 4 texts, 0 to 3 are printed; 4 or -1 writes nothing and fails.
    if (value < 0 || value >= count) {
        // (A stream without a buffer is put in the bad state as well.)
        out.setstate(std::ios::failbit);
        return false;
    }
    out << texts[value];
    return !out.fail();
}

// Matches a whole name exactly, case included. From "RED_CARD, 5" it takes RED_CARD, gives 8 with
// the event table and leaves the comma for the next field. On failure value is unchanged.
bool ReadEnum(std::istream& in, int& value, const char* const* texts, int count) {
    if (!in) {
        in.setstate(std::ios::failbit);
        return false;
    }
    using Traits = std::istream::traits_type;
    std::istream::int_type c = in.peek();
    while (c != Traits::eof() && std::isspace(c)) {
        in.get();
        c = in.peek();
    }
    // Collected into a string that stops one past the longest token, so a
    // run of any length costs no more than that.
    std::string token;
    while ((c = in.peek()) != Traits::eof() && c != ' ' && c != ',' && c != '{' && c != '}' &&
           c != '\n' && token.size() <= kLongestToken) {
        token.push_back(Traits::to_char_type(in.get()));
    }
    // Looking past the last character sets eofbit; it is cleared so that a name at the very end of
    // the input still leaves the stream usable.
    if (c == Traits::eof()) in.clear(in.rdstate() & ~std::ios::eofbit);
    if (!token.empty() && token.size() <= kLongestToken) {
        for (int i = 0; i < count; ++i) {
            if (token == texts[i]) {
                value = i;
                return true;
            }
        }
    }
    in.setstate(std::ios::failbit);
    return false;
}

void PrintField::Separate() {
    if (!first) out << ", ";
    first = false;
}

void PrintField::operator()(const std::int64_t& field) {
    Separate();
    VRAN_SOAP::TextForm::PrintInteger(out, field);
}

void PrintField::operator()(const xsd__boolean& field) {
    Separate();
    out << (field != false_ ? 1 : 0);
}

void PrintField::operator()(const VRAN_SOAP::Value& field) {
    Separate();
    field.Print(out);
}

// The first field has no comma before it; for later ones a missing comma gives false and the field
// is not read.
bool ReadField::Separate() {
    if (first) {
        first = false;
        return true;
    }
    return VRAN_SOAP::TextForm::Expect(in, ',');
}

void ReadField::operator()(std::int64_t& field) {
    if (Separate()) VRAN_SOAP::TextForm::ReadInteger(in, field);
}

void ReadField::operator()(xsd__boolean& field) {
    bool value = false;
    // Read into a local first, so a failed read leaves the field as it was.
    if (Separate() && VRAN_SOAP::TextForm::ReadBool(in, value)) field = value ? true_ : false_;
}

void ReadField::operator()(VRAN_SOAP::Value& field) {
    if (Separate()) field.Read(in);
}

}  // namespace detail

}  // namespace KOBLobby
