// The match-state snapshot (message type 0): the serving console sends the
// clients every third frame what they need to show the match: every
// person's position, heading and pose, the ball, which player each game
// slot controls and the match situation (clock, set piece, featured
// players). It goes last in the unreliable packet, filled up to the bytes
// the frame has left; each person's detail level is chosen to fit them.
#pragma once

#include "Network/NetMessage.h"
#include "Network/PoseCompression.h"

#include <cstdint>

class NetMessageManager;

struct NetBallRecord {
    float m_Position[3] = {};
    float m_Velocity[3] = {};
    float m_Spin[3] = {};
    float m_Rotation[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Bits 0-2 three yes/no ball states, bits 3-7 a ball-state value.
    std::uint8_t m_Flags = 0;
};

struct NetControlRecord {
    static constexpr std::uint16_t kEmptyWord = 0x0F3E;
    // Bits 0-1 the side value (2 none); bits 2-5 side 0's game slot and
    // bits 8-11 side 1's (15 none).
    std::uint16_t m_Word = kEmptyWord;
    std::uint8_t m_SlotPlayer[8] = {63, 63, 63, 63, 63, 63, 63, 63};
    std::uint8_t m_Flag = 0;
    // Filled by the receiver when the record is applied; never sent.
    std::uint8_t m_ActivePlayer = 63;
};

struct NetSituationRecord {
    // Bits 0-6 minutes, 7-12 seconds, 13 period time up, 14 the ball held,
    // 15 normal play.
    std::uint16_t m_Clock = 0;
    // Bit 0: a set piece is in progress.
    std::uint16_t m_Flags = 0;
    // Bits 0-2 the kind 0-5, 3-4 a side code, 5 a side bit, 6 the extra byte.
    std::uint16_t m_State = 0;
    std::uint16_t m_Angle = 0;
    std::uint16_t m_Distance = 0;
    std::uint8_t m_References[4] = {};
    std::uint8_t m_Extra = 0;
    std::uint8_t m_Featured[2] = {63, 63};

    int Kind() const { return m_State & 7; }
    int Minutes() const { return m_Clock & 0x7f; }
    int Seconds() const { return (m_Clock >> 7) & 0x3f; }
};

class ReplayMessage : public NetMessage {
public:
    static constexpr int kType = 0;
    static constexpr int kPlayers = 52;
    static constexpr int kOfficials = 3;
    static constexpr int kPersons = kPlayers + kOfficials;
    static constexpr int kMaxBody = 768;
    // The 5-bit player count and the 2-bit official count.
    static constexpr int kMaxPlayerRecords = 31;
    static constexpr int kMaxOfficialRecords = 3;

    ReplayMessage() : NetMessage(kType, 2, 0, 3, 0, 0) {}

    static ReplayMessage* InstallAndRegister(NetMessageManager& manager);

    NetMessage* Clone() override;
    // The serving console captures the match each frame (through the
    // capture hook) and sends; elsewhere nothing is sent.
    void Update() override;
    void Write(BitStream& stream) override;
    // Decodes the body into the registered snapshot (a failed read changes
    // nothing) and hands it to the snapshot hook.
    void Read(BitStream& stream, const NetMessageEntry& entry, NetMessage* registered) override;
    int Size() override { return 0; }
    void SetByteBudget(int bytes) override { m_Budget = bytes; }

    // Reads a body into this snapshot; false, with this snapshot unchanged,
    // when the body is cut short. followCut: the received toggle becomes
    // the console's (false: only read back what was written).
    bool Decode(BitStream& stream, bool followCut = true);
    void ResetSnapshot();
    void CopySnapshot(const ReplayMessage& from);

    // The clock word: minutes capped at the period's length (the seconds
    // then 0) and at 127, the seconds, and the three flags.
    static std::uint16_t PackClock(int minutes, int seconds, int period, bool timeUp, bool ballHeld, bool normalPlay);
    // The minutes a period runs to: 45, 90, 105 (3, 4, 6), 120 (5, 7),
    // 1000 otherwise.
    static int PeriodEndMinutes(int period);

    // What the detail-level choice needs of each person.
    struct PersonView {
        int hasEntity = 0;     // active, with data and an entity
        int wantsDetail = 0;   // the match engine asks for detail
        int inView = 0;        // within the current camera's view
        float cameraDistance = 0.0f;  // squared, times the zoom squared
        float ballDistance = 0.0f;    // squared, on the ground
    };
    // Chooses every person's kind (0 not sent, 1-6 level kind - 1) within
    // the budget; takers (-1 none) get 6. cameraBehaviour12: the camera
    // shows everyone at low detail. previous holds the last snapshot's
    // kinds and is updated.
    static void ChooseKinds(const PersonView (&persons)[kPersons], const int (&takers)[2], bool cameraBehaviour12,
                            const int (&sizes)[PoseCompression::kLevels], int budget,
                            std::uint8_t (&previous)[kPersons], std::uint8_t (&kinds)[kPersons]);

    // The console-wide cut toggle (0 when the snapshot buffer is made).
    static int ms_CutToggle;
    // The console-wide previous kinds.
    static std::uint8_t ms_PreviousKinds[kPersons];

    // Set when the next snapshot must not be blended with the one before.
    int m_CutRequest = 0;
    // On the receiving side: the received snapshot starts a new sequence.
    int m_CutFlag = 0;
    int m_Officials = 0;  // officials travel in the snapshot
    NetEntityState m_Persons[kPersons];
    NetBallRecord m_Ball;
    NetControlRecord m_Control;
    NetSituationRecord m_Situation;
    int m_Budget = kMaxBody;
    // The view of every person for the level choice (the capture fills it).
    PersonView m_Views[kPersons];
    int m_Takers[2] = {-1, -1};
    int m_CameraBehaviour12 = 0;
    // The kinds of the last write (what was sent).
    std::uint8_t m_Kinds[kPersons] = {};

    // The match's side of a snapshot: the serving console's capture and a
    // client's apply (installed by the match process; null: nothing).
    struct Hooks {
        void (*capture)(ReplayMessage& snapshot) = nullptr;
        void (*apply)(const ReplayMessage& snapshot) = nullptr;
        // The body just written, stamped with its frame.
        void (*written)(const std::uint8_t* body, int length, int frame) = nullptr;
    };
    static Hooks ms_Hooks;

private:
    void WriteSection(BitStream& stream, int first, int count, int countBits, int maxRecords);
};
