/*
 * Keeps one crowd in module-wide state and moves it on frame by frame. Callers leave a request in
 * a side's single slot; each update may pass one step of it to one figure, then lets one side's
 * figures pick general animations as their current ones run out. Create must come before
 * LoadAnimations, because it wipes the graph and the figures, and before stand sections are added,
 * because those read the attendance and the fill. Requests and the observer live outside the
 * crowd's state, so Destroy leaves them alone.
 */
#include "stadium/crowd/Crowd.h"

#include "foundation/References.h"
#include "foundation/XmlNode.h"
#include "render/PresentationRandom.h"
#include "stadium/crowd/CameraFlashes.h"
#include "stadium/crowd/CrowdReactions.h"
#include "stadium/crowd/CrowdSections.h"

#include <algorithm>
#include <cstdio>

namespace {

CrowdAnimationRequest s_Requests[2];
int s_Counts[2] = {0, 0};

// The figures hold pointers to entries inside graph, so whatever reloads or clears the graph must
// reset the figures too. updateSide starts at 1 because Update flips it before use, which makes
// side 0 the first to move.
struct CrowdState {
    bool exists = false;
    int attendance = 0;
    CrowdSums::Fill fill;
    int updateSide = 1;
    std::uint8_t updateToggle = 0;
    CrowdAnimationGraph graph;
    CrowdFigurePlay figures[2][Crowd::kFigures];
    int races[2][Crowd::kFigures] = {};
    float ethnicMix[2][9] = {};
};
CrowdState s_Crowd;
Crowd::PlayObserver s_PlayObserver = nullptr;

void Set(int side, int kind, int groups, int exciteLevel)
{
    if (side != 0 && side != 1) {
        return;
    }
    CrowdAnimationRequest& r = s_Requests[side];
    r.active = 1;
    r.kind = kind;
    r.side = side;
    // A request that replaces an unfinished one starts again at figure 0.
    r.groupsDone = 0;
    r.exciteLevel = static_cast<std::int8_t>(exciteLevel);
    r.happyLevel = -1;
    // No side has more than its eight figures.
    r.groupsWanted = static_cast<std::uint8_t>(std::clamp(groups, 0, Crowd::kFigures));
    ++s_Counts[side];
}

// Chooses for a figure and tells the observer of what it started.
void ChooseForFigure(int side, int index, int kind, int exciteLevel, int happyLevel)
{
    CrowdFigurePlay& f = s_Crowd.figures[side][index];
    if (ChooseCrowdAnimation(s_Crowd.graph, f, kind, exciteLevel, happyLevel) && s_PlayObserver != nullptr) {
        // The category comes from the group really taken, not from kind: a figure without an entry
        // picks a general group even for a celebration, and the observer must not hear of that.
        const int category = f.group < s_Crowd.graph.groups.size() ? s_Crowd.graph.groups[f.group].category : 0;
        if (category != 0) s_PlayObserver(side, index, category, f.group);
    }
}

void ChooseGeneral(int side, int index)
{
    const float excitement = gCrowdReactions != nullptr ? gCrowdReactions->GetExcitement(side) : 0.0f;
    const float happiness = gCrowdReactions != nullptr ? gCrowdReactions->GetHappiness(side) : 0.0f;
    const CrowdMood mood = CrowdMoodLevels(s_Crowd.graph, excitement, happiness, index);
    ChooseForFigure(side, index, 0, mood.exciteLevel, mood.happyLevel);
}

void RefreshFigure(int side, int index)
{
    if (CrowdFigureWantsNext(s_Crowd.figures[side][index])) ChooseGeneral(side, index);
}

}  // namespace

void Crowd::RequestGeneral(int side) { Set(side, 0, kFigures, -1); }

void Crowd::RequestCelebration(int side, int exciteLevel) { Set(side, 1, kFigures, exciteLevel); }

void Crowd::RequestChant(int side, int groups)
{
    Set(side, 2, groups == -1 ? int(PresentationRandom::IntFastRand(8)) + 1 : groups, 1);
}

void Crowd::RequestSuddenAnger(int side, int groups) { Set(side, 3, groups, 1); }

void Crowd::RequestNearMiss(int side, int groups) { Set(side, 4, groups, 1); }

void Crowd::RequestLightClapping(int side, int groups) { Set(side, 5, groups, 1); }

const CrowdAnimationRequest& Crowd::GetRequest(int side) { return s_Requests[side == 1 ? 1 : 0]; }

int Crowd::GetRequestCount(int side) { return side == 0 || side == 1 ? s_Counts[side] : 0; }

void Crowd::ResetRequests()
{
    for (int side = 0; side < 2; ++side) {
        s_Requests[side] = CrowdAnimationRequest{};
        s_Requests[side].side = side;
        s_Counts[side] = 0;
    }
}

void Crowd::Create(int attendance, int homeRating, int awayRating)
{
    Destroy();
    ResetRequests();
    s_Crowd.exists = true;
    // 101 or more becomes a draw, 100 is kept, and a negative value becomes 0 below. The fill is
    // worked out from this final value.
    if (attendance > 100) attendance = int(PresentationRandom::IntFastRand(100)) + 1;
    s_Crowd.attendance = std::max(attendance, 0);
    s_Crowd.fill = CrowdSums::ComputeFill(s_Crowd.attendance, homeRating, awayRating);
}

void Crowd::LoadAnimations(const XmlNode* graphRoot, CrowdAnimationGraph::ClipLookup lookup, void* user,
                           const int (&homeRaces)[kFigures], const int (&awayRaces)[kFigures])
{
    // Loading replaces the groups that the figures' entry pointers refer to, so the loop below
    // puts each figure back to its empty state.
    s_Crowd.graph.Load(graphRoot, lookup, user);
    for (int side = 0; side < 2; ++side) {
        const int(&races)[kFigures] = side == 0 ? homeRaces : awayRaces;
        std::fill(std::begin(s_Crowd.ethnicMix[side]), std::end(s_Crowd.ethnicMix[side]), 0.0f);
        for (int g = 0; g < kFigures; ++g) {
            const int race = races[g] >= 0 && races[g] < 9 ? races[g] : 0;
            s_Crowd.races[side][g] = race;
            // Each of the eight figures is worth 12.5 percent: three figures of race 2 give 37.5,
            // and a side adds up to 100.
            s_Crowd.ethnicMix[side][race] += 0.125f * 100.0f;
            s_Crowd.figures[side][g] = CrowdFigurePlay{};
        }
    }
}

void Crowd::Destroy()
{
    s_Crowd.graph.Clear();
    s_Crowd = CrowdState{};
}

bool Crowd::Exists() { return s_Crowd.exists; }

void Crowd::AdvanceRequest(CrowdAnimationRequest& r)
{
    if (!r.active) return;
    // One step in four frames on average, so a request for eight figures takes about 32 frames.
    if (PresentationRandom::IntFastRand(4) != 0) return;
    const int side = r.side == 1 ? 1 : 0;
    const int index = std::min<int>(r.groupsDone, kFigures - 1);
    // Figures past groupsWanted, which allGroups can bring in, choose by mood instead. A request
    // for 0 figures also ends this way: figure 0 makes a general choice, groupsDone becomes 1 and
    // the request closes.
    if (r.kind != 0 && r.groupsDone < r.groupsWanted)
        ChooseForFigure(side, index, r.kind, r.exciteLevel, r.happyLevel);
    else
        ChooseGeneral(side, index);
    ++r.groupsDone;
    const int wanted = r.allGroups ? kFigures : std::min<int>(r.groupsWanted, kFigures);
    if (r.groupsDone >= wanted) {
        r.active = 0;
        r.kind = -1;
    }
}

void Crowd::Update()
{
    s_Crowd.updateToggle ^= 1;
    s_Crowd.updateSide = 1 - s_Crowd.updateSide;
    // The reactions go first so that the moods read below are up to date.
    if (gCrowdReactions != nullptr) gCrowdReactions->Update();
    for (CrowdAnimationRequest& r : s_Requests) AdvanceRequest(r);
    CameraFlashes::StepCurrent();
    if (!s_Crowd.exists) return;
    const int side = s_Crowd.updateSide;
    for (int g = 0; g < kFigures; ++g) {
        RefreshFigure(side, g);
        // False means the figure has no clip left. It chooses again and advances at once, or it
        // would stand without a clip until its side's next turn two frames later.
        if (!AdvanceCrowdFigure(s_Crowd.figures[side][g])) {
            RefreshFigure(side, g);
            AdvanceCrowdFigure(s_Crowd.figures[side][g]);
        }
    }
}

void Crowd::RestoreFigures() {}

int Crowd::Attendance() { return s_Crowd.attendance; }
int Crowd::FillHome() { return s_Crowd.fill.home; }
int Crowd::FillAway() { return s_Crowd.fill.away; }

int Crowd::FigureRace(int side, int index)
{
    if ((side != 0 && side != 1) || index < 0 || index >= kFigures) return 0;
    return s_Crowd.races[side][index];
}

const CrowdFigurePlay& Crowd::Figure(int side, int index)
{
    return s_Crowd.figures[side == 1 ? 1 : 0][std::clamp(index, 0, kFigures - 1)];
}

const CrowdAnimationGraph& Crowd::Graph() { return s_Crowd.graph; }

float Crowd::EthnicMix(int side, int race)
{
    return (side == 0 || side == 1) && race >= 0 && race < 9 ? s_Crowd.ethnicMix[side][race] : 0.0f;
}

void Crowd::SetPlayObserver(PlayObserver observer) { s_PlayObserver = observer; }

// Probes the numbered names until one is not registered: with crowdh1 to crowdh3 present the
// result is 3. A gap ends the count.
int Crowd::TargetCount(int side)
{
    int n = 0;
    char name[32];
    for (;;) {
        std::snprintf(name, sizeof name, "crowd%s%i", side == 1 ? "a" : "h", n + 1);
        if (References::FindReference(name, 0) == nullptr) return n;
        ++n;
    }
}

void CrowdSections::AddCrowdSectionElement(const XmlNode* element)
{
    const char* typeName = nullptr;
    if (element != nullptr)
        if (const XmlNode* a = element->GetAttribute("type")) typeName = a->AttributeValue();
    // CrowdSectionNode makes this same choice of set again, so the attendance must not change
    // between the two, or the rows would be banded for one set and textured from the other.
    const int set = CrowdSums::TextureSet(CrowdSums::SectionType(typeName), s_Crowd.attendance);
    const int fill = set == 0 ? s_Crowd.fill.home : s_Crowd.fill.away;
    // A flash goes off about a fan's height above the row.
    constexpr float kFlashHeight = 150.0f;
    Add(Read(element, Crowd::TargetCount(set), fill, kFlashHeight));
}
