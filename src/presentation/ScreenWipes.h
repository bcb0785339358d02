// The match's screen wipes: four slots, each a wipe definition file and its
// kind, started by slot (0-2 the transitions into and out of replays, 3 the
// fade).
//
// This first version keeps the slots and the flags and records the starts;
// nothing is drawn. Without a display (headless) there are no wipes: the
// instance is not made and Start does nothing. The instance is the match
// engine's wipes while it exists.
#pragma once

#include "match/MatchPresentationLink.h"

#include <cstdint>

class ScreenWipes : public MatchPresentationLink::Wipes {
public:
    static constexpr int kSlots = 4;
    static constexpr int kNameLength = 48;

    static ScreenWipes* Create();
    static void Destroy();
    static ScreenWipes* Instance() { return ms_pInstance; }

    // Starts the slot's wipe; nothing without wipes or for another slot.
    static void Start(int slot);

    // The match engine's view of the wipes.
    void StartWipe(int slot) override { Start(slot); }
    bool IsBusy() const override { return m_Busy; }
    void SetEndOfCutscene(bool ended) override { m_EndOfCutscene = ended; }

    void SetSlot(int slot, const char* file, int kind);
    const char* GetFile(int slot) const;
    int GetKind(int slot) const;

    int GetLastStarted() const { return m_LastStarted; }
    int GetStarts() const { return m_Starts; }
    // Set when a wipe was started and not yet taken up by the replay.
    bool m_Pending = false;
    // Set while a wipe plays.
    bool m_Busy = false;
    // Set when the cut-scene manager ended a cut-scene.
    bool m_EndOfCutscene = false;

private:
    struct Slot {
        char file[kNameLength] = {};
        int kind = 0;
    };
    Slot m_Slots[kSlots];
    int m_LastStarted = -1;
    int m_Starts = 0;

    static ScreenWipes* ms_pInstance;
};
