// The animation engine's table of the characters on the pitch (22 players,
// the referee and two linesmen), in the order they were added.
#pragma once

class AiCharacter;

// A new contact between two characters, handed to the current game state.
struct CharacterContactReport {
    int type = 0;
    AiCharacter* first = nullptr;
    AiCharacter* second = nullptr;
    // 0 the bodies overlap; 1 they are about to meet.
    int kind = 0;
};

class CharacterMotionTable {
public:
    static constexpr int kSlots = 25;

    // What slot i notes of its approach to the character of slot j.
    struct Contact {
        AiCharacter* character = nullptr;
        float closing = 0.0f;   // i's velocity along the line to j
        float distance2 = 0.0f;  // squared ground distance
    };
    using ReportHandler = void (*)(const CharacterContactReport& report);

    // The character takes the next slot; a full table refuses it (with a
    // debug line) rather than writing past its slots. Adding a character
    // twice keeps the first slot.
    static void AddCharacter(AiCharacter* character);
    // The others keep their order and close up.
    static void RemoveCharacter(AiCharacter* character);
    static int GetCount() { return ms_Count; }
    static AiCharacter* GetCharacter(int slot) { return slot >= 0 && slot < ms_Count ? ms_Slots[slot] : nullptr; }
    static int FindSlot(const AiCharacter* character);
    // Empties the table (the match's end; tests).
    static void Clear();

    // One frame of contact checks: pairs within 7 m that close on each other
    // (or stand closer than 0.36 m) become candidates, and each candidate
    // pair is tested once and, when it touches or is about to, reported to
    // the handler. Motion-locked characters take no part.
    static void CheckContacts(ReportHandler handler);
    // The pair test: 0 the bodies overlap, 1 about to meet while one of
    // them is a marked player with his contact flag, -1 no contact.
    static int TestPair(AiCharacter* first, AiCharacter* second);
    // This frame's candidates of a slot (bit j: slot j) and its note of j.
    static unsigned GetCandidates(int slot) { return slot >= 0 && slot < ms_Count ? ms_Candidates[slot] : 0u; }
    static const Contact& GetContact(int slot, int other) { return ms_Contacts[slot][other]; }

private:
    static AiCharacter* ms_Slots[kSlots];
    static int ms_Count;
    static Contact ms_Contacts[kSlots][kSlots];
    static unsigned ms_Candidates[kSlots];
    static unsigned ms_Handled[kSlots];
    // The slots of the last check's characters in order of x, where the
    // next check's sort starts.
    static int ms_Order[kSlots];
    static int ms_OrderCount;
};
