/*
 * Turns the restart settings and zone files into the values a restart needs: the starting state,
 * team, end, ball position, pitch zone and routine file. Load applies the static overrides to the
 * setting texts, reads the zones and resolves the texts into codes, which GetStartBallPosition
 * then uses. PickRoutineFile works apart from that: it loads its index in the background on first
 * use and must be called again while it answers ROUTINE_LOADING. Random settings, positions and
 * routines draw from the shared AiRandom generators, so the number and order of draws affect later
 * results.
 */
#include "match/RestartConfig.h"

#include <cmath>
#include "foundation/BackgroundFileLoad.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "match/AiClassRegistry.h"
#include "match/AiRandom.h"
#include "match/AiTeam.h"
#include "match/Pitch.h"
#include "matchai/team/RestartZipZones.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

SetPieceConfig* SetPieceConfig::ms_pInstance = nullptr;

namespace {

constexpr const char* kIndexName = "ai\\setpieces.cml";

// The float attribute "value" of the node's child of that name; 0 when the
// child or its attribute is missing.
float ValueOf(const XmlNode* node, const char* name)
{
    const XmlNode* child = node != nullptr ? node->SelectSingleNode(name) : nullptr;
    const XmlNode* value = child != nullptr ? child->GetAttribute("value") : nullptr;
    return value != nullptr ? value->AttributeFloatValue() : 0.0f;
}

// The zone count of a zone file, cut to the room there is.
int ZoneCount(const XmlNode* root, int room, const char* file)
{
    if (root == nullptr) {
        kvoPrintf("SetPieceConfig: %s is missing or damaged, every restart is in zone 1\n", file);
        return 0;
    }
    const XmlNode* node = root != nullptr ? root->SelectSingleNode("NUM_ZONES") : nullptr;
    const XmlNode* value = node != nullptr ? node->GetAttribute("value") : nullptr;
    int count = value != nullptr ? value->AttributeIntValue() : 0;
    if (count > room) {
        kvoPrintf("SetPieceConfig: %s gives %d zones, %d are read\n", file, count, room);
        count = room;
    }
    return count > 0 ? count : 0;
}

const XmlNode* ZoneNode(const XmlNode* root, int i)
{
    char name[16];
    // Zone names count from 1, so callers pass their array index plus one.
    std::snprintf(name, sizeof name, "ZONE%d", i);
    return root != nullptr ? root->SelectSingleNode(name) : nullptr;
}

float PitchLength() { return Pitch::Instance() != nullptr ? Pitch::Instance()->length : 0.0f; }
float PitchWidth() { return Pitch::Instance() != nullptr ? Pitch::Instance()->width : 0.0f; }

// "Random" is a draw of 0 or 1 on the integer generator.
int TeamCode(const std::string& text, const char* first, const char* second)
{
    // Text that matches nothing counts as the first choice, and only "Random" uses up a draw.
    if (text == first) return 0;
    if (text == second) return 1;
    if (text == "Random") return AiRandom::gIntegers.Range(2);
    return 0;
}

// Only the exact text "False" gives 0; an empty text or "false" gives 1.
int FlagCode(const std::string& text) { return text == "False" ? 0 : 1; }

}  // namespace

SetPieceConfig* SetPieceConfig::Create()
{
    // Later calls return the same instance. If the allocation fails the pointer stays null, so the
    // next call tries again.
    if (ms_pInstance == nullptr) {
        ms_pInstance = new (std::nothrow) SetPieceConfig;
    }
    return ms_pInstance;
}

void SetPieceConfig::Destroy()
{
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

SetPieceConfig::~SetPieceConfig()
{
    if (m_pIndexLoad != nullptr) {
        // The load reads into m_pIndexBuffer, so it has to end before that buffer is freed below.
        m_pIndexLoad->WaitForCompletion();
        delete m_pIndexLoad;
    }
    // The index was attached to the buffer, so it lets go before the memory is released.
    m_Index.Detach();
    Free(m_pIndexBuffer);
}

void SetPieceConfig::Load()
{
    // Overrides replace the texts themselves, so they must be in place before ResolveStartSettings
    // reads them.
    if (!ms_StartStateOverride.empty()) {
        startStateText = ms_StartStateOverride;
    }
    if (!ms_StartTeamOverride.empty()) {
        firstTeamText = ms_StartTeamOverride;
    }
    if (ms_HasStartSpot) {
        ballPositionText = "Specified";
        // The side holds the sign of z and the position only its size: z = -12 becomes "Left" with
        // 12, and GetStartBallPosition turns it back into -12 when the side is not mirrored.
        sideText = ms_StartSpot.z < 0.0f ? "Left" : "Right";
        specifiedPosition = Vec4{ms_StartSpot.x, 0.0f, std::fabs(ms_StartSpot.z), 1.0f};
    }
    LoadZones();
    ResolveStartSettings();
}

void SetPieceConfig::LoadZones()
{
    // The files give zone edges as fractions of the pitch. On a pitch 100 long, a TopX of 0.25
    // becomes 25. Without a Pitch instance both sizes are 0 and every edge collapses to 0, so the
    // pitch has to exist before this runs.
    const float length = PitchLength();
    const float width = PitchWidth();

    XmlFile freeKicks("ai\\freekickzones.xml");
    const XmlNode* root = freeKicks.RootNode();
    freeKickZoneCount = ZoneCount(root, kMaxFreeKickZones, "ai\\freekickzones.xml");
    for (int i = 0; i < freeKickZoneCount; ++i) {
        const XmlNode* zone = ZoneNode(root, i + 1);
        freeKickZones[i] = FreeKickZone{ValueOf(zone, "TopX") * length, ValueOf(zone, "TopZ") * width,
                                        ValueOf(zone, "BottomX") * length, ValueOf(zone, "BottomZ") * width};
    }

    XmlFile throwIns("ai\\ThrowInZones.xml");
    root = throwIns.RootNode();
    throwInZoneCount = ZoneCount(root, kMaxThrowInZones, "ai\\ThrowInZones.xml");
    for (int i = 0; i < throwInZoneCount; ++i) {
        const XmlNode* zone = ZoneNode(root, i + 1);
        // Throw-in zones have no z edges, as only the place along the pitch length decides.
        throwInZones[i] = ThrowInZone{ValueOf(zone, "TopX") * length, ValueOf(zone, "BottomX") * length};
    }
}

std::string SetPieceConfig::ms_StartStateOverride;
std::string SetPieceConfig::ms_StartTeamOverride;
bool SetPieceConfig::ms_MirrorDirection = false;
bool SetPieceConfig::ms_HasStartSpot = false;
Vec4 SetPieceConfig::ms_StartSpot{0.0f, 0.0f, 0.0f, 1.0f};

int SetPieceConfig::StartStateIdOf(const std::string& text)
{
    static const struct {
        const char* text;
        int id;
    } kStates[] = {{"StartOfMatch", AiClassId::GSSTARTOFMATCH}, {"KickOff", AiClassId::GSKICKOFF},
                   {"ThrowIn", AiClassId::GSTHROWIN},           {"FreeKick", AiClassId::GSFREEKICK},
                   {"Corner", AiClassId::GSCORNER},             {"GoalKick", AiClassId::GSGOALKICK},
                   {"Penalty", AiClassId::GSPENALTY},           {"PenaltyShootout", AiClassId::GSPENALTYSHOOTOUT},
                   {"NormalPlay", AiClassId::GSNORMALPLAY}};
    for (const auto& state : kStates) {
        // The match is exact and case-sensitive; the caller decides what -1 means.
        if (text == state.text) return state.id;
    }
    return -1;
}

void SetPieceConfig::ResolveStartSettings()
{
    const int id = StartStateIdOf(startStateText);
    // An unknown state text falls back to the start of the match.
    startStateId = id >= 0 ? id : AiClassId::GSSTARTOFMATCH;
    // The team is resolved before the end. When both are "Random" they take two draws in this
    // order, and swapping the lines would swap their results.
    startingTeam = TeamCode(firstTeamText, "Home", "Away");
    startingEnd = TeamCode(directionText, "LeftToRight", "RightToLeft");
    // One flag text sets the keeper flag of both teams.
    hasKeeper[0] = hasKeeper[1] = FlagCode(flagTexts[0]);
    normalPlayOptions = FlagCode(flagTexts[1]);
    if (ballPositionText == "Specified") {
        ballPositionCode = 2;
    } else if (ballPositionText == "User") {
        ballPositionCode = 1;
    } else {
        ballPositionCode = 0;
    }
    // Every text but "Left" means side 1.
    sideCode = sideText == "Left" ? 0 : 1;
    if (ms_MirrorDirection) {
        // The other direction of play, and the other side with it: the
        // placed ball is the point reflection of the one the settings give.
        startingEnd = 1 - startingEnd;
        // Both codes flip together, so a specified ball at (30, 10) ends up at (-30, -10).
        // Flipping one alone would mirror it across a single axis instead.
        sideCode = 1 - sideCode;
    }
    furtherFlag = FlagCode(furtherFlagText);
    lastWord = 1;
    for (int& word : unsetWords) {
        word = -1;
    }
}

int SetPieceConfig::FreeKickZoneAt(const Vec4& ball, bool attacksNegative) const
{
    // Zones are laid out for a team attacking towards positive x. For the other direction x is
    // negated, so a ball at x = -30 is looked up at 30; z is left as it is.
    const float x = attacksNegative ? -ball.x : ball.x;
    for (int i = 0; i < freeKickZoneCount; ++i) {
        const FreeKickZone& zone = freeKickZones[i];
        // Edges are inclusive, so a ball on a shared edge belongs to the zone with the lower
        // number.
        if (zone.topX <= x && x <= zone.bottomX && zone.topZ <= ball.z && ball.z <= zone.bottomZ) {
            return i + 1;
        }
    }
    // A ball outside every zone, or an empty zone table, gives zone 1.
    return 1;
}

int SetPieceConfig::ThrowInZoneAt(const Vec4& ball, bool attacksNegative) const
{
    // The same flip of x as for free kicks.
    const float x = attacksNegative ? -ball.x : ball.x;
    for (int i = 0; i < throwInZoneCount; ++i) {
        if (throwInZones[i].topX <= x && x <= throwInZones[i].bottomX) {
            return i + 1;
        }
    }
    return 1;
}

// A team that defends the +x end attacks towards negative x.
int SetPieceConfig::FreeKickZoneOf(const Vec4& ball, const AiTeam* team) const
{
    // Without a team, the ball is looked up as for a side attacking towards positive x.
    return FreeKickZoneAt(ball, team != nullptr && team->end != 0);
}

int SetPieceConfig::ThrowInZoneOf(const Vec4& ball, const AiTeam* team) const
{
    return ThrowInZoneAt(ball, team != nullptr && team->end != 0);
}

SetPieceConfig::RoutinePick SetPieceConfig::PickRoutineFile(int stateId, int zone, std::int16_t& choice,
                                                            std::string& name)
{
    // m_IndexState goes from 0 (not asked for) to 1 (reading) to 2 (finished, with or without an
    // index). It never goes back, so the file is requested only once.
    if (m_IndexState == 0) {
        // The index is read into a block of its size rounded up to 64; a
        // missing file leaves the index empty.
        m_IndexState = 1;
        m_IndexSize = GetFileSize(kIndexName);
        if (m_IndexSize > 0) {
            // A size of 100 bytes gives a block of 128.
            m_pIndexBuffer = MemAlign(64, (m_IndexSize + 63u) & ~63u);
        }
        if (m_pIndexBuffer != nullptr) {
            m_pIndexLoad = CreateBackgroundFileLoad(kIndexName, m_pIndexBuffer);
        }
        if (m_pIndexLoad == nullptr) {
            kvoPrintf("SetPieceConfig: %s is missing or empty, no restart has a routine\n", kIndexName);
            m_IndexState = 2;
        }
        // Even a failed start answers ROUTINE_LOADING once; the next call finds state 2 and an
        // empty index and answers ROUTINE_NONE.
        return ROUTINE_LOADING;
    }
    if (m_IndexState == 1) {
        // The read ends on this frame whatever the host's speed, so the
        // restart that waits for it starts on the same frame every run.
        if (!m_pIndexLoad->UpdateToEnd()) {
            return ROUTINE_LOADING;
        }
        // A read that ended in any other state leaves the index unattached, so the lookups below
        // find no root.
        if (m_pIndexLoad->GetState() == BackgroundFileLoad::STATE_DONE) {
            m_Index.Attach(m_pIndexBuffer, m_IndexSize);
        }
        // Only the loader goes here. The buffer stays until the destructor, because the index
        // remains attached to it.
        delete m_pIndexLoad;
        m_pIndexLoad = nullptr;
        m_IndexState = 2;
    }

    char section[32];
    switch (stateId) {
    case AiClassId::GSFREEKICK: std::snprintf(section, sizeof section, "FREEKICKZONE%d", zone); break;
    case AiClassId::GSTHROWIN: std::snprintf(section, sizeof section, "THROWINZONE%d", zone); break;
    case AiClassId::GSKICKOFF: std::strcpy(section, "KICKOFFS"); break;
    case AiClassId::GSCORNER: std::strcpy(section, "CORNERS"); break;
    case AiClassId::GSGOALKICK: std::strcpy(section, "GOALKICKS"); break;
    case AiClassId::GSPENALTY: std::strcpy(section, "PENALTIES"); break;
    // Other states have no section in the index and so no routine.
    default: return ROUTINE_NONE;
    }
    const XmlNode* root = m_Index.RootNode();
    const XmlNode* node = root != nullptr ? root->SelectSingleNode(section) : nullptr;
    const XmlNode* countNode = node != nullptr ? node->SelectSingleNode("NUMBERAVAILABLE") : nullptr;
    const XmlNode* files = node != nullptr ? node->SelectSingleNode("FILES") : nullptr;
    const int available = countNode != nullptr ? countNode->NodeIntValue() : 0;
    // Returning here keeps the modulo below from dividing by zero and uses up no random draw.
    if (files == nullptr || available < 1) {
        return ROUTINE_NONE;
    }
    if (choice == -1) {
        // A choice of -1 asks for a draw, and the result is written back so that a later call with
        // it gets the same file. The cast to unsigned keeps the remainder from being negative:
        // with 3 files, a draw of 10 picks index 1.
        choice = static_cast<std::int16_t>(static_cast<unsigned>(AiRandom::gIntegers.Next()) % unsigned(available));
    }
    // The list may be shorter than its count, or the stored choice past it.
    const XmlNode* file = files->FirstChild();
    // The choice counts from 0, so 0 keeps the first child.
    for (int i = 0; file != nullptr && i < choice; ++i) {
        file = file->NextSibling();
    }
    if (choice < 0 || choice >= available || file == nullptr) {
        return ROUTINE_NONE;
    }
    name = file->NodeStringValue();
    return ROUTINE_FILE;
}

Vec4 SetPieceConfig::GetStartBallPosition() const
{
    const int id = startStateId;
    if (id == AiClassId::GSCORNER || id == AiClassId::GSGOALKICK || id == AiClassId::GSPENALTY) {
        // For these restarts the result carries only signs, not a place in pitch units: end 0 with
        // side 1 gives (1, 0, 1), and end 1 with side 0 gives (-1, 0, -1).
        return Vec4{startingEnd == 0 ? 1.0f : -1.0f, 0.0f, sideCode == 1 ? 1.0f : -1.0f, 1.0f};
    }
    switch (ballPositionCode) {
    case 0: {
        const float length = PitchLength();
        const float width = PitchWidth();
        // The origin is the centre spot, so half the size is taken off: on a length of 100, a draw
        // of 30 becomes x = -20.
        const float x = AiRandom::gFloats.Scaled(length) - length * 0.5f;
        const float z = AiRandom::gFloats.Scaled(width) - width * 0.5f;
        // The reflection comes after the draws, so a mirrored start uses the same two numbers and
        // lands on the opposite point.
        const float s = ms_MirrorDirection ? -1.0f : 1.0f;
        return Vec4{s * x, 0.0f, s * z, 1.0f};
    }
    case 2:
        // The specified position is given for end 0 and side 1; the other end negates x and the
        // other side negates z.
        return Vec4{startingEnd == 1 ? -specifiedPosition.x : specifiedPosition.x, 0.0f,
                    sideCode == 0 ? -specifiedPosition.z : specifiedPosition.z, 1.0f};
    default:
        // The player places the ball himself: it starts on the centre spot.
        return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    }
}

void LoadZipZoneFiles()
{
    static const struct {
        const char* file;
        void (*reader)(const XmlNode*);
    } kFiles[] = {{"Ai/cornerzones.xml", RestartZipZones::ReadCornerZones},
                  {"Ai/FreeKickZipZones.xml", RestartZipZones::ReadFreeKickZones},
                  {"Ai/GoalKickZipZones.xml", RestartZipZones::ReadGoalKickZones}};
    for (const auto& entry : kFiles) {
        // Each file lives for one pass of the loop, so its reader has to finish with the nodes
        // before it returns.
        XmlFile file(entry.file);
        entry.reader(file.RootNode());
    }
}
