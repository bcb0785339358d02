/*
 * Holds the static table of class records and hands its entries to the registry in two passes.
 * RegisterCoreClasses follows a short hand-ordered list of ids, then seeds the random generators
 * and sets the players' motion limits. RegisterBehaviourClasses walks the table itself and takes
 * what that list leaves out, so no record is registered by both. A record whose factory is a
 * Pending instance is registered like the others, but creating it yields null and, the first time,
 * a printed line. Each pass is guarded by its own flag, and neither checks that the other has run.
 */
#include "match/AiClassRegistry.h"

#include "match/AiPlayer.h"
#include "match/AiRandom.h"
#include "platform/kernel/Kernel.h"

namespace {

// The factory of a class that the table creates by id but whose subsystem
// has not installed its own yet: it says so once and answers null.
template <int Id>
AiObject* Pending(AiObject*)
{
    // Each Id instantiates its own copy of this flag, so one class's message does not silence
    // another's. Records 145 to 151 all use Pending<145> and therefore share one flag: whichever
    // of the seven is asked for first prints the line, and the line names PAINCIDENTAL (145).
    static bool s_said = false;
    if (!s_said) {
        s_said = true;
        // The result is read without a null test, so class Id has to be registered before its
        // factory is called. For records 146 to 151 that means record 145, which the table places
        // ahead of them.
        const AiClassInfo* cls = AiClassRegistry::Get(Id);
        kvoPrintf("AiClassRegistry: no class built for %s (%d) yet\n", cls->tag, Id);
    }
    // Whoever creates a class by id has to be ready for null here, even though the id itself is
    // registered.
    return nullptr;
}

// Every record of the engine, in id order (ids 127, 157 and 162 have none).
// The six incidental reactions share PAINCIDENTAL's factory.
AiClassInfo s_Records[AiClassRegistry::kRegisteredCount] = {
    {0, 0, "NULL_ID", nullptr},
    {1, 0, "GAME", nullptr},
    {2, 0, "TEAM", nullptr},
    {3, 0, "GROUP", nullptr},
    {4, 3, "OFFICIALGROUP", nullptr},
    {5, 0, "CHARACTER", nullptr},
    {6, 5, "PLAYER", nullptr},
    {7, 5, "EXTRA", nullptr},
    {8, 7, "OFFICIAL", nullptr},
    {9, 8, "REFEREEE", nullptr},
    {10, 8, "LINESMAN", nullptr},
    {11, 0, "GAMESTATE", nullptr},
    {12, 11, "GSNORMALPLAY", Pending<12>},
    {13, 11, "GSCUTSCENE", nullptr},
    {14, 13, "GSSTARTOFMATCH", Pending<14>},
    {15, 13, "GSSTARTOFPERIOD", Pending<15>},
    {16, 13, "GSENDOFPERIOD", Pending<16>},
    {17, 13, "GSENDOFMATCH", Pending<17>},
    {18, 13, "GSGOALSCORED", Pending<18>},
    {19, 13, "GSSUBSTITUTION", Pending<19>},
    {20, 13, "GSBOOKING", Pending<20>},
    {21, 11, "GSSETPIECE", nullptr},
    {22, 21, "GSKICKOFF", Pending<22>},
    {23, 21, "GSPENALTY", Pending<23>},
    {24, 21, "GSGOALKICK", Pending<24>},
    {25, 21, "GSFREEKICK", Pending<25>},
    {26, 21, "GSCORNER", Pending<26>},
    {27, 21, "GSTHROWIN", Pending<27>},
    {28, 21, "GSPENALTYSHOOTOUT", Pending<28>},
    {29, 11, "GSDEADBALL", Pending<29>},
    {30, 11, "GSPLAYERSWAP", nullptr},
    {31, 11, "GSAUTOREPLAY", nullptr},
    {32, 0, "TEAMROLE", nullptr},
    {33, 32, "TRNORMALPLAY", nullptr},
    {34, 33, "TRNORMALPLAYDEF", Pending<34>},
    {35, 33, "TRNORMALPLAYATT", Pending<35>},
    {36, 32, "TRSETPIECE", nullptr},
    {37, 36, "TRKICKOFF", Pending<37>},
    {38, 36, "TRPENALTY", Pending<38>},
    {39, 36, "TRGOALKICK", Pending<39>},
    {40, 36, "TRFREEKICK", Pending<40>},
    {41, 36, "TRCORNER", Pending<41>},
    {42, 36, "TRTHROWIN", Pending<42>},
    {43, 36, "TRPENALTYSHOOTOUT", Pending<43>},
    {44, 32, "TRCUTSCENE", Pending<44>},
    {45, 32, "TRDEADBALL", Pending<45>},
    {46, 32, "TRPLAYERSWAP", Pending<46>},
    {47, 32, "TRAUTOREPLAY", Pending<47>},
    {48, 0, "PLAYERROLE", nullptr},
    {49, 48, "PRKEEPER", Pending<49>},
    {50, 48, "PRDEFAULT", nullptr},
    {51, 50, "PRDEFAULTDEF", Pending<51>},
    {52, 50, "PRDEFAULTATT", Pending<52>},
    {53, 48, "PRMARKER", Pending<53>},
    {54, 53, "PRPWBMARKER", Pending<54>},
    {55, 54, "PRDEFENSIVEASSISTER", Pending<55>},
    {56, 48, "PRRUNNER", Pending<56>},
    {57, 48, "PRCUTSCENE", nullptr},
    {58, 57, "PRBOOKING", Pending<58>},
    {59, 57, "PRENDOFPERIOD", Pending<59>},
    {60, 57, "PRSTARTOFPERIOD", Pending<60>},
    {61, 57, "PRENDOFMATCH", Pending<61>},
    {62, 57, "PRGOALSCORED", Pending<62>},
    {63, 57, "PRSUBSTITUTION", Pending<63>},
    {64, 48, "PREFFECT", Pending<64>},
    {65, 48, "PRBALLUSER", nullptr},
    {66, 65, "PRRECEIVER", Pending<66>},
    {67, 66, "PRKEEPERRCV", Pending<67>},
    {68, 65, "PRPOSSESSOR", Pending<68>},
    {69, 68, "PRKEEPERPOSSESSOR", Pending<69>},
    {70, 73, "PRKICKOFFTAKER", Pending<70>},
    {71, 79, "PRKICKOFF", Pending<71>},
    {72, 48, "PRKICKOFFRECEIVER", Pending<72>},
    {73, 48, "PRSETPIECETAKER", nullptr},
    {74, 73, "PRFREEKICKTAKER", Pending<74>},
    {75, 73, "PRTHROWINTAKER", Pending<75>},
    {76, 73, "PRCORNERTAKER", Pending<76>},
    {77, 73, "PRGOALKICKTAKER", Pending<77>},
    {78, 48, "PRPENALTYTAKER", Pending<78>},
    {79, 48, "PRSETPIECE", Pending<79>},
    {80, 79, "PRFREEKICK", Pending<80>},
    {81, 79, "PRTHROWIN", Pending<81>},
    {82, 79, "PRCORNER", Pending<82>},
    {83, 79, "PRGOALKICK", Pending<83>},
    {84, 79, "PRPENALTY", Pending<84>},
    {85, 79, "PRPENALTYSHOOTOUT", Pending<85>},
    {86, 79, "PRSETPEICEINVOLVED", Pending<86>},
    {87, 86, "PRCORNERINVOLVED", Pending<87>},
    {88, 86, "PRFREEKICKINVOLVED", Pending<88>},
    {89, 86, "PRPENALTYINVOLVED", Pending<89>},
    {90, 79, "PRSETPEICEMARKER", Pending<90>},
    {91, 90, "PRCORNERMARKER", Pending<91>},
    {92, 90, "PRFREEKICKMARKER", Pending<92>},
    {93, 79, "PRSETPEICEKEEPER", Pending<93>},
    {94, 93, "PRFREEKICKKEEPER", Pending<94>},
    {95, 93, "PRPENALTYKEEPER", Pending<95>},
    {96, 48, "PRDEADBALL", Pending<96>},
    {97, 48, "PRPLAYERSWAP", Pending<97>},
    {98, 48, "PRAUTOREPLAY", Pending<98>},
    {99, 0, "PLAYERACTION", nullptr},
    {100, 99, "PAONETIME", nullptr},
    {101, 100, "PAPASS", nullptr},
    {102, 100, "PASPECIALPASS", nullptr},
    {103, 102, "PAKNOCKAHEAD", Pending<103>},
    {104, 102, "PASPINFEINT", Pending<104>},
    {105, 102, "PASTEPOVER", Pending<105>},
    {106, 102, "PASHIMMY", Pending<106>},
    {107, 102, "PAFELVARRO", Pending<107>},
    {108, 101, "PAAIRPASS", Pending<108>},
    {109, 108, "PADEFENSIVECLEARANCE", Pending<109>},
    {110, 108, "PAKEEPERAIRPASS", Pending<110>},
    {111, 108, "PACROSS", Pending<111>},
    {112, 111, "PASETPIECECROSS", nullptr},
    {113, 108, "PASETPIECEAIRPASS", nullptr},
    {114, 108, "PATHROWIN", nullptr},
    {115, 108, "PAGOALKICK", nullptr},
    {116, 108, "PACORNERKICK", nullptr},
    {117, 101, "PAGROUNDPASS", Pending<117>},
    {118, 117, "PATHROUGHGROUNDPASS", Pending<118>},
    {119, 121, "PAKICKOFFPASS", nullptr},
    {120, 117, "PAKEEPERGROUNDPASS", Pending<120>},
    {121, 117, "PASETPIECEGROUNDPASS", nullptr},
    {122, 100, "PASHOT", Pending<122>},
    {123, 122, "PASETPIECESHOT", nullptr},
    {124, 100, "PAKEEPERSAVE", Pending<124>},
    {125, 100, "PAKEEPERBLOCK", Pending<125>},
    {126, 100, "PAKEEPERMISS", Pending<126>},
    {128, 100, "PAKEEPERCROSS", nullptr},
    {129, 128, "PAKEEPERCROSSPUNCH", Pending<129>},
    {130, 128, "PAKEEPERCROSSCATCH", Pending<130>},
    {131, 100, "PACONTROL", nullptr},
    {132, 100, "PATACKLE", nullptr},
    {133, 132, "PABLOCKTACKLE", Pending<133>},
    {134, 132, "PAHOOKTACKLE", Pending<134>},
    {135, 132, "PASLIDETACKLE", Pending<135>},
    {136, 132, "PADELIBERATEFOUL", Pending<136>},
    {137, 132, "PAKEEPERGRAB", Pending<137>},
    {138, 132, "PAKEEPERKNOCKAWAY", Pending<138>},
    {139, 100, "PATACKLED", nullptr},
    {140, 139, "PAREACTTACKLED", Pending<140>},
    {141, 139, "PARIDETACKLED", Pending<141>},
    {142, 139, "PAFOULED", Pending<142>},
    {143, 139, "PADELIBERATEDIVE", Pending<143>},
    {144, 99, "PABALLCOLLISION", Pending<144>},
    {145, 99, "PAINCIDENTAL", Pending<145>},
    {146, 145, "PAINCPLDIVEPROTEST", Pending<145>},
    {147, 145, "PAINCREFDIVEPROTEST", Pending<145>},
    {148, 145, "PAINCFOULPROTEST", Pending<145>},
    {149, 145, "PAINCKEEPERPROTEST", Pending<145>},
    {150, 145, "PAINCPOSITIVESHOOTOUT", Pending<145>},
    {151, 145, "PAINCNEARMISS", Pending<145>},
    {152, 99, "PACOLLISIONRESPONSE", Pending<152>},
    {153, 99, "PASTUMBLE", nullptr},
    {154, 0, "EXTRAROLE", nullptr},
    {155, 154, "ERREFEREE", Pending<155>},
    {156, 154, "ERLINESMAN", Pending<156>},
    {158, 0, "EXTRAACTION", nullptr},
    {159, 158, "EAOFFICIALACTION", nullptr},
    {160, 159, "EAREFEREESIGNAL", Pending<160>},
    {161, 159, "EALINESMANSIGNAL", Pending<161>},
    {163, 158, "EABALLCOLLISION", nullptr},
    {164, 158, "EACOLLISIONRESPONSE", Pending<164>},
};

// Searches by id because an id is not an index: the gaps shift the later entries, so id 126 sits
// at index 126, but 128 at 127, 158 at 156 and 163 at 160. The pointer leads into the table
// itself, so a change made through it changes the table.
AiClassInfo* Record(int id)
{
    for (AiClassInfo& r : s_Records) {
        if (r.id == id) {
            return &r;
        }
    }
    // Reached for an id without a record, such as 127. RegisterCoreClasses passes the result
    // straight on, so an id added to kCoreUnit needs its row in the table as well.
    return nullptr;
}

// The core unit's classes, in its order of registration.
constexpr int kCoreUnit[] = {
    AiClassId::NULL_ID,        AiClassId::CHARACTER,        AiClassId::EXTRA,
    AiClassId::EXTRAACTION,    AiClassId::EXTRAROLE,        AiClassId::GAME,
    AiClassId::GAMESTATE,      AiClassId::GROUP,            AiClassId::OFFICIAL,
    AiClassId::REFEREEE,       AiClassId::LINESMAN,         AiClassId::EAOFFICIALACTION,
    AiClassId::EAREFEREESIGNAL, AiClassId::EALINESMANSIGNAL, AiClassId::OFFICIALGROUP,
    AiClassId::ERREFEREE,      AiClassId::ERLINESMAN,       AiClassId::PLAYER,
    AiClassId::PLAYERACTION,   AiClassId::PLAYERROLE,       AiClassId::TEAM,
    AiClassId::TEAMROLE,
};

// Separates the two passes: the behaviour pass skips whatever this accepts, so adding an id to
// kCoreUnit moves its class from one pass to the other with no second edit.
bool IsCoreUnit(int id)
{
    for (int c : kCoreUnit) {
        if (c == id) {
            return true;
        }
    }
    return false;
}

// Set by the core pass and never cleared here, so that pass does its work once per run of the
// program.
bool s_CoreDone = false;
// Kept apart from s_CoreDone so that finishing one pass does not block the other.
bool s_BehaviourDone = false;

}  // namespace

// Registers in the order of kCoreUnit, not by id: EXTRA (7) comes before GAME (1). In that list a
// class follows the one whose id is the second number of its record, as LINESMAN follows OFFICIAL
// (8) and OFFICIAL follows EXTRA (7); keep this when adding one.
void AiClassRegistry::RegisterCoreClasses()
{
    // A repeated call must skip the tail of the function too: seeding again would put the
    // generators back to seed 1 after a match had seeded them.
    if (s_CoreDone) {
        return;
    }
    // Raised before the loop, so a nested call during registration would return at once and not
    // start a second round.
    s_CoreDone = true;
    for (int id : kCoreUnit) {
        Register(Record(id));
    }
    // The engine's two generators start from seed 1; each match re-seeds
    // them from the frame clock.
    AiRandom::SeedGlobals(1);
    // A player's motion limits, by ability 3.
    AiPlayer::ms_MotionLimitPositive.Set(3, 14.5f, 18.0f, 0.0f, 1.0f);
    // Mirrors the positive limits: the first two numbers change sign, while 0 and 1 stay the same.
    AiPlayer::ms_MotionLimitNegative.Set(3, -14.5f, -18.0f, 0.0f, 1.0f);
}

// Registers the remaining 140 of the 162 records in table order. That order does not put the class
// named by a record's second number first: 70 is registered before 73, and 119 before 121, so a
// record may refer to an id that is still to come.
void AiClassRegistry::RegisterBehaviourClasses()
{
    if (s_BehaviourDone) {
        return;
    }
    s_BehaviourDone = true;
    for (AiClassInfo& r : s_Records) {
        // The test looks at the list, not at s_CoreDone, so core classes are left out here even if
        // the core pass has not run yet.
        if (!IsCoreUnit(r.id)) {
            // The loop variable has to be a reference: &r is then the address of the table entry,
            // which lives as long as the program, and not that of a temporary copy.
            Register(&r);
        }
    }
}
