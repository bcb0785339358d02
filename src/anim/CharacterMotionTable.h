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

private:
    static AiCharacter* ms_Slots[kSlots];
    static int ms_Count;
};
