// The commentator's material and the choice of what is said next.
//
// The bank holds groups of interchangeable lines (each line a stretch of one
// recording inside the language's speech pack), the lines with their two
// hold counters, link sets (one recording reached from several groups) and
// the name lines of the two sides in the match. The queue keeps up to
// sixteen things to say; each free frame of the commentary channel asks it
// for the next line, which throws away what waited too long, picks a line
// that has not been heard too recently and counts the holds.
//
// The bank is read from the language file ("/sound/<language>Commentary.xml"):
//   <MiniPak Size=".."/>
//   <GROUP ID=".." NETID=".." KIND=".."><LINE SAMPLE=".." OFFSET=".." SIZE=".." TEXT=".."/>...</GROUP>
//   <LINKSET><MEMBER SAMPLE=".."/>...</LINKSET>
//   <TEAM ID=".." LINE0=".." LINE1=".." LINE2=".." LINE3=".."/>
//   <PLAYER ID=".." NAME0=".." NAME1=".."/>
// Groups are kept by their 1-based id (ids not given stay empty). Entries
// with unknown or repeated ids, a group of more than 255 lines, a kind above
// 15 or a line whose end does not fit 32 bits are dropped with a debug line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class XmlNode;

struct SpeechLine {
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
    std::uint16_t sampleId = 0;
    std::uint16_t repeatHold = 0;
    std::uint16_t linkHold = 0;
};

struct SpeechGroup {
    std::uint16_t first = 0;
    std::uint16_t networkId = 0;
    std::uint16_t info = 0;  // bits 0-7 the line count, bits 12-15 the kind
    int Count() const { return info & 0xFF; }
    int Kind() const { return info >> 12; }
};

enum SpeechKind { kSpeechPlain = 0, kSpeechHeld = 1, kSpeechRare = 2, kSpeechAlways = 3, kSpeechNeverSilent = 4 };

struct SpeechLinkSet {
    std::uint8_t count = 0;
    SpeechLine** members = nullptr;
};

// The commentary's diagnostic of its last failure (only ever written):
// 1 the speech pack's size is not the language file's, 2 a bad argument, 3
// more candidates than lines, 4 a line index past the bank, 6 a line past
// the loaded speech pack.
extern std::uint8_t SpeechErrorCode;

struct SpeechQueueEntry {
    SpeechLine* line = nullptr;
    SpeechGroup* group = nullptr;
    SpeechGroup* alternative = nullptr;
    std::uint8_t continuation = 0;
    std::uint8_t urgent = 0;
    float lifetime = 0.0f;
    float timeStamp = 0.0f;
    // Which rule queued the entry (-1 none): for the match log only.
    std::int16_t rule = -1;
};

class SpeechBank;

class SpeechQueue {
public:
    static constexpr int kSlots = 16;
    explicit SpeechQueue(SpeechBank* bank) : m_pBank(bank) {}

    void Add(SpeechQueueEntry entry);
    void Cut(bool all);
    SpeechQueueEntry* Pop();
    void DropChain();
    // The line to say now, or null. `chosen` (when given) receives the
    // entry it came from.
    SpeechLine* NextLine(SpeechQueueEntry* chosen = nullptr);

    int GetCount() const { return m_Count; }
    // Where the entries' ages are read (the match's time unless given).
    using Clock = float (*)();
    static void SetClock(Clock clock);
    const SpeechQueueEntry& At(int n) const { return m_Ring[(m_Head + n) % kSlots]; }

    SpeechQueueEntry m_Ring[kSlots];
    std::int32_t m_Head = 0;
    std::int32_t m_Count = 0;
    std::uint8_t m_Urgent = 0;
    float m_Lifetime = 100.0f;
    std::int32_t m_ChainMode = 2;  // 0 the next entry starts a chain, 1 in a chain, 2 none
    std::int16_t m_Rule = -1;      // the rule whose entries are added (the match log)

private:
    SpeechBank* m_pBank;
    SpeechQueueEntry m_Popped;
};

class SpeechBank {
public:
    static constexpr int kTeamLines = 4;
    static constexpr int kNames = 18;
    static constexpr int kMaxGroupLines = 255;

    struct Name {
        SpeechLine* variant[2] = {nullptr, nullptr};
        std::int16_t playerId = -1;
    };
    struct TeamEntry {
        std::int16_t id = -1;
        std::uint16_t lines[kTeamLines] = {};
    };
    struct PlayerEntry {
        std::int16_t id = -1;
        std::uint16_t names[2] = {};
    };

    SpeechBank();
    ~SpeechBank();
    SpeechBank(const SpeechBank&) = delete;
    SpeechBank& operator=(const SpeechBank&) = delete;

    // The bank in use (null before one is installed).
    static SpeechBank* Get();
    static void Install(SpeechBank* bank);

    // Reads the language file's root; what was held before is forgotten.
    // The MiniPak Size is kept (0 when absent).
    void Read(const XmlNode* root);

    SpeechGroup* GetGroup(int id);
    SpeechLine* GetLine(const SpeechGroup* group, int index);
    SpeechLine* FindLine(const SpeechGroup* group, int sampleId);
    // The line of any group with that sample id (the first), or null.
    SpeechLine* FindSample(int sampleId);
    // The group holding the line (null for a line outside every group).
    SpeechGroup* GroupOf(const SpeechLine* line);
    int IdOf(const SpeechGroup* group) const;
    const std::string& TextOf(const SpeechLine* line) const;
    // The player whose name the line is (-1 for a line of no player).
    int PlayerOf(const SpeechLine* line) const;

    SpeechLine* ChooseLine(SpeechGroup* group);
    bool IsLineAvailable(const SpeechGroup* group, int index);
    bool IsGroupAvailable(const SpeechGroup* group);
    void OnLineChosen(SpeechLine* line, SpeechGroup* group);
    void UpdateHolds(const SpeechGroup* group, const SpeechLine* line);

    void SayLine(SpeechGroup* group, SpeechLine* line);
    void SayGroup(SpeechGroup* group, SpeechGroup* alternative);
    void SayTeamLine(int side, int kind);
    void SayPlayerName(int playerId, int variant);
    void ShutUp();

    // The sides' team lines and names from the teams' ids and their squads'
    // player ids (-1 for an empty slot; at most 18 are kept).
    void FillSide(int side, int teamId, const std::int16_t* playerIds, int count);
    // The recording of a player's name (null when he is never named).
    SpeechLine* NameLine(int playerId, int variant);

    SpeechQueue* Queue() { return &m_Queue; }
    std::uint32_t GetPackSize() const { return m_PackSize; }
    int GetGroupCount() const { return m_GroupCount; }
    int GetLineCount() const { return m_LineCount; }
    int GetLinkSetCount() const { return m_LinkSetCount; }
    const std::vector<PlayerEntry>& Players() const { return m_Players; }
    const std::vector<TeamEntry>& Teams() const { return m_Teams; }

    // Sends a chosen line to the other consoles of a network match (null:
    // not in one, or not serving it).
    using NetworkSender = void (*)(int sampleId, int networkId);
    static void SetNetworkSender(NetworkSender sender);
    // Told of every line chosen (the match log).
    using LineObserver = void (*)(const SpeechLine* line, const SpeechQueueEntry& entry);
    static void SetLineObserver(LineObserver observer);
    static LineObserver GetLineObserver();

    SpeechLine* m_TeamLines[2][kTeamLines] = {};
    Name m_Names[2][kNames];

    SpeechGroup* m_pGroups = nullptr;
    std::uint16_t m_GroupCount = 0;
    SpeechLine* m_pLines = nullptr;
    std::uint16_t m_LineCount = 0;
    SpeechLinkSet* m_pLinkSets = nullptr;
    std::uint16_t m_LinkSetCount = 0;

private:
    void Clear();

    SpeechQueue m_Queue;
    std::uint32_t m_PackSize = 0;
    std::vector<std::string> m_Texts;  // by line index
    std::vector<SpeechLine> m_NameLines;
    std::vector<std::string> m_NameTexts;
    std::vector<TeamEntry> m_Teams;
    std::vector<PlayerEntry> m_Players;
};

// The rules' vocabulary: everything acts on the bank in use.
namespace Commentary {
void Say(int groupId, int alternativeId, int urgency);
void SayLineOf(int groupId, int index, int fallbackId);
void SayFirstAvailable(int count, int* groupIds);
bool IsGroupAvailable(int groupId);
bool IsLineAvailable(int groupId, int index);
void SayTeamLine(int side, int kind);
void SayPlayerName(int playerId, int variant);
void BeginChain();
void EndChains();
void SetUrgency(bool urgent, float lifetime);
bool IsUrgent();
void CutQueue(int keepChain);
void ShutUp();
// The score lines: the short form (both scores up to 5) and the long one
// (up to 10).
void SayScoreShort(int home, int away);
void SayScore(int home, int away);
// A percent roll: 0 comes twice as often as 1 ... n - 2.
int Roll(int n);
bool Chance(int percent);
// The roll's state (its own, apart from the match's generator).
void SetRollSeed(std::uint32_t seed);
std::uint32_t GetRollState();
// The language code the short score form asks (3 leaves 2-0 unsaid).
void SetLanguageCode(int code);
// The line choice's draws from a state of their own, from this seed on
// (before the first call: the presentation's generator).
void SeedDraws(std::uint32_t seed);
// The rule whose lines are queued next (-1 none).
void SetRule(int rule);
}  // namespace Commentary
