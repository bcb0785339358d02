// The match engine's own class records in place of run-time type
// information. Every class of the engine's object model (the world entities
// and every behaviour) has one record {id, parent id, upper-case tag,
// factory} in a table of 165 slots indexed by id. Behaviours are created by
// class id through it, and objects are tested against a class and its
// ancestors with IsA, which reads the object's record without a virtual call.
//
// The records are filled once by the start-up list (RegisterCoreClasses and
// RegisterBehaviourClasses) and never change afterwards, except that the
// subsystems that build a class install its factory in its record
// (InstallFactory) from the same start-up list. Until then a class that the
// table gives a factory has a pending one, which answers null: callers test
// what Create gives them.
#pragma once

class AiObject;

// Makes a new object of the class for its owner (the game, a team or a
// character), on the match engine's heap; null when it cannot.
using AiFactory = AiObject* (*)(AiObject* owner);

struct AiClassInfo {
    constexpr AiClassInfo() = default;
    constexpr AiClassInfo(int classId, int parent, const char* upperTag, AiFactory make)
        : id(classId), parentId(parent), tag(upperTag), factory(make)
    {
    }

    // 0 for NULL_ID; otherwise the number of classes from this one to its
    // root, both included (GAMESTATE 1, GSCUTSCENE 2, GSSTARTOFMATCH 3).
    int GetDepth() const;
    bool IsExactly(int classId) const { return id == classId; }
    bool IsExactly(const int* classId) const { return id == *classId; }

    int id = 0;
    int parentId = 0;
    const char* tag = nullptr;
    AiFactory factory = nullptr;
};

// 1 when one of the class's ancestors has the id (the class itself not
// tested); IsA's test of the parents. WalkAncestors walks them.
int IsAnAncestorOf(const AiClassInfo* cls, int id);
int WalkAncestors(const AiClassInfo* cls, int id);

// 1 when the class or one of its ancestors has the id; 0 for id 0, which
// nothing matches (NULL_ID included). Defined after the registry, whose
// ancestors' bits answer it inline.
inline int IsA(const AiClassInfo* cls, int id);

// The class ids of the table.
namespace AiClassId {
enum : int {
    NULL_ID = 0,
    GAME = 1,
    TEAM = 2,
    GROUP = 3,
    OFFICIALGROUP = 4,
    CHARACTER = 5,
    PLAYER = 6,
    EXTRA = 7,
    OFFICIAL = 8,
    REFEREEE = 9,
    LINESMAN = 10,
    GAMESTATE = 11,
    GSNORMALPLAY = 12,
    GSCUTSCENE = 13,
    GSSTARTOFMATCH = 14,
    GSSTARTOFPERIOD = 15,
    GSENDOFPERIOD = 16,
    GSENDOFMATCH = 17,
    GSGOALSCORED = 18,
    GSSUBSTITUTION = 19,
    GSBOOKING = 20,
    GSSETPIECE = 21,
    GSKICKOFF = 22,
    GSPENALTY = 23,
    GSGOALKICK = 24,
    GSFREEKICK = 25,
    GSCORNER = 26,
    GSTHROWIN = 27,
    GSPENALTYSHOOTOUT = 28,
    GSDEADBALL = 29,
    GSPLAYERSWAP = 30,
    GSAUTOREPLAY = 31,
    TEAMROLE = 32,
    TRNORMALPLAY = 33,
    TRNORMALPLAYDEF = 34,
    TRNORMALPLAYATT = 35,
    TRSETPIECE = 36,
    TRKICKOFF = 37,
    TRPENALTY = 38,
    TRGOALKICK = 39,
    TRFREEKICK = 40,
    TRCORNER = 41,
    TRTHROWIN = 42,
    TRPENALTYSHOOTOUT = 43,
    TRCUTSCENE = 44,
    TRDEADBALL = 45,
    TRPLAYERSWAP = 46,
    TRAUTOREPLAY = 47,
    PLAYERROLE = 48,
    PRKEEPER = 49,
    PRDEFAULT = 50,
    PRDEFAULTDEF = 51,
    PRDEFAULTATT = 52,
    PRMARKER = 53,
    PRPWBMARKER = 54,
    PRDEFENSIVEASSISTER = 55,
    PRRUNNER = 56,
    PRCUTSCENE = 57,
    PRBOOKING = 58,
    PRENDOFPERIOD = 59,
    PRSTARTOFPERIOD = 60,
    PRENDOFMATCH = 61,
    PRGOALSCORED = 62,
    PRSUBSTITUTION = 63,
    PREFFECT = 64,
    PRBALLUSER = 65,
    PRRECEIVER = 66,
    PRKEEPERRCV = 67,
    PRPOSSESSOR = 68,
    PRKEEPERPOSSESSOR = 69,
    PRKICKOFFTAKER = 70,
    PRKICKOFF = 71,
    PRKICKOFFRECEIVER = 72,
    PRSETPIECETAKER = 73,
    PRFREEKICKTAKER = 74,
    PRTHROWINTAKER = 75,
    PRCORNERTAKER = 76,
    PRGOALKICKTAKER = 77,
    PRPENALTYTAKER = 78,
    PRSETPIECE = 79,
    PRFREEKICK = 80,
    PRTHROWIN = 81,
    PRCORNER = 82,
    PRGOALKICK = 83,
    PRPENALTY = 84,
    PRPENALTYSHOOTOUT = 85,
    PRSETPEICEINVOLVED = 86,
    PRCORNERINVOLVED = 87,
    PRFREEKICKINVOLVED = 88,
    PRPENALTYINVOLVED = 89,
    PRSETPEICEMARKER = 90,
    PRCORNERMARKER = 91,
    PRFREEKICKMARKER = 92,
    PRSETPEICEKEEPER = 93,
    PRFREEKICKKEEPER = 94,
    PRPENALTYKEEPER = 95,
    PRDEADBALL = 96,
    PRPLAYERSWAP = 97,
    PRAUTOREPLAY = 98,
    PLAYERACTION = 99,
    PAONETIME = 100,
    PAPASS = 101,
    PASPECIALPASS = 102,
    PAKNOCKAHEAD = 103,
    PASPINFEINT = 104,
    PASTEPOVER = 105,
    PASHIMMY = 106,
    PAFELVARRO = 107,
    PAAIRPASS = 108,
    PADEFENSIVECLEARANCE = 109,
    PAKEEPERAIRPASS = 110,
    PACROSS = 111,
    PASETPIECECROSS = 112,
    PASETPIECEAIRPASS = 113,
    PATHROWIN = 114,
    PAGOALKICK = 115,
    PACORNERKICK = 116,
    PAGROUNDPASS = 117,
    PATHROUGHGROUNDPASS = 118,
    PAKICKOFFPASS = 119,
    PAKEEPERGROUNDPASS = 120,
    PASETPIECEGROUNDPASS = 121,
    PASHOT = 122,
    PASETPIECESHOT = 123,
    PAKEEPERSAVE = 124,
    PAKEEPERBLOCK = 125,
    PAKEEPERMISS = 126,
    PAKEEPERCROSS = 128,
    PAKEEPERCROSSPUNCH = 129,
    PAKEEPERCROSSCATCH = 130,
    PACONTROL = 131,
    PATACKLE = 132,
    PABLOCKTACKLE = 133,
    PAHOOKTACKLE = 134,
    PASLIDETACKLE = 135,
    PADELIBERATEFOUL = 136,
    PAKEEPERGRAB = 137,
    PAKEEPERKNOCKAWAY = 138,
    PATACKLED = 139,
    PAREACTTACKLED = 140,
    PARIDETACKLED = 141,
    PAFOULED = 142,
    PADELIBERATEDIVE = 143,
    PABALLCOLLISION = 144,
    PAINCIDENTAL = 145,
    PAINCPLDIVEPROTEST = 146,
    PAINCREFDIVEPROTEST = 147,
    PAINCFOULPROTEST = 148,
    PAINCKEEPERPROTEST = 149,
    PAINCPOSITIVESHOOTOUT = 150,
    PAINCNEARMISS = 151,
    PACOLLISIONRESPONSE = 152,
    PASTUMBLE = 153,
    EXTRAROLE = 154,
    ERREFEREE = 155,
    ERLINESMAN = 156,
    EXTRAACTION = 158,
    EAOFFICIALACTION = 159,
    EAREFEREESIGNAL = 160,
    EALINESMANSIGNAL = 161,
    EABALLCOLLISION = 163,
    EACOLLISIONRESPONSE = 164,
};
}  // namespace AiClassId

class AiClassRegistry {
public:
    static constexpr int kSlots = 165;
    static constexpr int kRegisteredCount = 162;

    // The slot of the record's id receives the record (a second record with
    // the same id replaces the first). Ids outside 0-164 are refused.
    static void Register(AiClassInfo* record);
    // The record in the slot, or null when the slot is empty.
    static const AiClassInfo* GetSlot(int id);
    // The class of an id: the record in its slot, or the NULL_ID record when
    // the slot is empty (or the id is outside the table).
    static const AiClassInfo* Get(int id);
    // Null when the slot is empty or the record has no factory; otherwise
    // the factory's result for the owner. The caller owns the result.
    static AiObject* Create(int id, AiObject* owner);
    // The first filled slot, in id order, whose tag equals the text exactly;
    // the NULL_ID record when none does (never null).
    static const AiClassInfo* FindByName(const char* tag);
    // The largest depth over all filled slots, computed on the first call.
    static int GetMaxDepth();

    // The subsystem that builds a class puts its factory into the class's
    // record. False when the slot is empty.
    static bool InstallFactory(int id, AiFactory factory);

    // The start-up registrations: the core unit's 22 classes (with the
    // match engine's two random generators and the players' motion-limit
    // parameters), and the behaviour unit's 140 classes. Running either
    // again changes nothing.
    static void RegisterCoreClasses();
    static void RegisterBehaviourClasses();

    // A set of class ids, one bit each.
    struct ClassBits {
        unsigned long long words[(kSlots + 63) / 64] = {};
        bool Has(int id) const { return ((words[id >> 6] >> (id & 63)) & 1u) != 0; }
        void Set(int id)
        {
            if (id >= 0 && id < kSlots) {
                words[id >> 6] |= 1ull << (id & 63);
            }
        }
    };
    // The ids met walking up the parents of the class in the slot (made
    // again after a registration); id must lie in the table.
    static const ClassBits& AncestorBitsOf(int id);
    // The ancestors' bits of a registered record once they are made; null
    // for any other record, or before they are made (IsAnAncestorOf makes
    // them).
    static const ClassBits* KnownAncestorBits(const AiClassInfo* cls)
    {
        const unsigned slot = static_cast<unsigned>(cls->id);
        return ms_AncestorsKnown && slot < kSlots && ms_Slots[slot] == cls ? &ms_Ancestors[slot] : nullptr;
    }

private:
    static AiClassInfo* ms_Slots[kSlots];
    static int ms_MaxDepth;
    static ClassBits ms_Ancestors[kSlots];
    static bool ms_AncestorsKnown;
};

inline int IsA(const AiClassInfo* cls, int id)
{
    if (id == 0 || cls == nullptr) {
        return 0;
    }
    if (cls->id == id) {
        return 1;
    }
    if (cls->parentId == 0) {
        return 0;
    }
    // The common case, a registered class asked about an id of the table,
    // reads its ancestors' bits without a call; the rest go out of line.
    if (static_cast<unsigned>(id) < AiClassRegistry::kSlots) {
        if (const AiClassRegistry::ClassBits* bits = AiClassRegistry::KnownAncestorBits(cls)) {
            return bits->Has(id) ? 1 : 0;
        }
    }
    return IsAnAncestorOf(cls, id);
}

// Sign of a float: 1 for 0 or more, else -1. Of an int: -1 when negative,
// else 1.
inline float AiSign(float value) { return value >= 0.0f ? 1.0f : -1.0f; }
inline int AiSign(int value) { return value < 0 ? -1 : 1; }

// A closed interval [lo, hi] of the engine's small numeric helpers.
struct AiInterval {
    float lo;
    float hi;
};

// 1 when b.lo lies in a, or b.hi lies in a, or a.lo lies in b; else 0.
int AiIntervalsOverlap(const AiInterval& a, const AiInterval& b);
// When they overlap, a becomes their union and the answer is 1; otherwise a
// is unchanged and the answer is 0.
int AiMergeIntervals(AiInterval& a, const AiInterval& b);
