/*
 * Runs the replay script: it reads the idioms from XML, keeps one of them current and lets its
 * action lists pick the state, and so the camera, for each frame. Update runs the current idiom,
 * whose actions can come back through the static instance to change idiom, state or speed, and
 * repeats until an idiom has settled on a state. ResolveCameras must run after the camera link is
 * set, because it gives the states their cameras and deletes those without one. Request only
 * stores a kind and team; Start takes up the kind and selects the idiom for it.
 */
#include "presentation/replay/ReplayDirector.h"

#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraBehaviourSet.h"
#include "presentation/camera/ShotSelector.h"
#include "presentation/replay/ReplayEventList.h"

#include <cstdio>
#include <strings.h>

ReplayDirector* ReplayDirector::ms_pInstance = nullptr;
CameraTaskLink* ReplayDirector::ms_pCameraLink = nullptr;
int ReplayDirector::ms_RequestedKind = ReplayDirector::kGoal;
int ReplayDirector::ms_RequestedTeam = -1;
// Both counters are static and go up at the end of the director's Update, so a state chosen during
// one frame reads 1 in the next.
std::int32_t ReplayDirector::ms_FramesInState = 0;
std::int32_t ReplayDirector::ms_FramesInIdiom = 0;

namespace {

bool ReplayNodeIs(const XmlNode* node, const char* name) {
    return node != nullptr && strcasecmp(node->NodeName(), name) == 0;
}

// An element without a name gets 0, which is also the number of the idiom that the constructor and
// a goal replay select.
int ReplayNameAttribute(const XmlNode* e) {
    const XmlNode* a = e->GetAttribute("name");
    return a != nullptr ? a->AttributeIntValue() : 0;
}

const XmlNode* ReplayFirstChild(const XmlNode* e, const char* name) {
    for (const XmlNode* c = e->FirstChild(); c; c = c->NextSibling())
        if (ReplayNodeIs(c, name)) return c;
    return nullptr;
}

// The idiom being read names the debug lines of its parts.
DirectorScriptSource* ReplaySourceOf(DirectorScriptSource* source, const XmlNode* idiom) {
    // Set while the arguments of m_OnEntry are evaluated, so that problems found in building that
    // list already carry this idiom's number.
    source->idiom = ReplayNameAttribute(idiom);
    return source;
}

}  // namespace

// --------------------------------------------------------------- ReplayIdiom

ReplayIdiom::ReplayIdiom(const XmlNode* element, DirectorScriptSource* source)
    : m_Name(ReplayNameAttribute(element)),
      m_OnEntry(ReplayFirstChild(element, "ONENTRY"), ReplaySourceOf(source, element)) {
    const XmlNode* onEntry = ReplayFirstChild(element, "ONENTRY");
    const XmlNode* common = nullptr;
    for (const XmlNode* c = element->FirstChild(); c; c = c->NextSibling()) {
        if (ReplayNodeIs(c, "ONENTRY")) {
        } else if (ReplayNodeIs(c, "COMMON")) {
            if (common == nullptr) common = c;
        } else if (ReplayNodeIs(c, "STATE")) {
            m_States.push_back(ReplayState{nullptr, ReplayNameAttribute(c)});
        } else {
            DirectorScriptProblem(source, "\"%s\" is not a part of an idiom; skipped", c->NodeName());
        }
    }
    if (onEntry == nullptr) DirectorScriptProblem(source, "the idiom has no ONENTRY");
    if (common != nullptr) m_pCommon = std::make_unique<DirectorActionList>(common, source);
}

ReplayIdiom::~ReplayIdiom() = default;

// An unknown id leaves the present state and its frame count alone; of two states with the same
// name the first is taken.
bool ReplayIdiom::ChangeState(int id) {
    for (std::size_t i = 0; i < m_States.size(); ++i) {
        if (m_States[i].name != id) continue;
        m_Current = int(i);
        ReplayDirector::ms_FramesInState = 0;
        return true;
    }
    return false;
}

// Returns true only when this idiom is still current and has a state. Either list may switch the
// director to another idiom, so the check follows each of them, and the rest of an idiom that was
// left is not run. The entry flag is cleared after the list, so an ONENTRY that selects its own
// idiom does not run twice.
bool ReplayIdiom::Update() {
    ReplayDirector* director = ReplayDirector::Instance();
    if (m_Entered) {
        m_OnEntry.Run();
        ReplayDirector::ms_FramesInState = 0;
        RearmDirectorConditions();
        m_Entered = false;
    }
    if (director != nullptr && director->CurrentIdiom() != this) return false;
    if (m_pCommon != nullptr) m_pCommon->Run();
    if (director != nullptr && director->CurrentIdiom() != this) return false;
    return m_Current >= 0;
}

// ------------------------------------------------------------ ReplayDirector

ReplayDirector::ReplayDirector(const XmlNode* root, const char* file) {
    ms_pInstance = this;
    // The name is copied, cut to the buffer if need be, so the debug lines do not depend on the
    // caller's string.
    std::snprintf(m_File, sizeof m_File, "%s", file != nullptr ? file : "");
    m_Source.file = m_File;
    m_BlendActive = false;
    if (root != nullptr)
        for (const XmlNode* c = root->FirstChild(); c; c = c->NextSibling()) {
            if (ReplayNodeIs(c, "IDIOM")) {
                m_Idioms.push_back(std::make_unique<ReplayIdiom>(c, &m_Source));
            } else {
                m_Source.idiom = -1;
                DirectorScriptProblem(&m_Source, "\"%s\" is no IDIOM; skipped", c->NodeName());
            }
        }
    ChangeIdiom(0);
}

ReplayDirector::~ReplayDirector() {
    m_Idioms.clear();
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void ReplayDirector::Request(int kind, int team) {
    ms_RequestedKind = kind;
    ms_RequestedTeam = team;
}

// The current state is remembered by name because deletions shift the indices: if the first of
// states 3, 5 and 7 goes, 7 moves from index 2 to 1. When the current state itself is deleted, the
// idiom is left without one. With no camera link every state is deleted.
void ReplayDirector::ResolveCameras() {
    CameraTaskLink* link = ms_pCameraLink;
    for (const auto& idiom : m_Idioms) {
        m_Source.idiom = idiom->GetName();
        const ReplayState* current = idiom->CurrentState();
        const int currentName = current != nullptr ? current->name : 0;
        std::vector<ReplayState>& states = idiom->States();
        std::vector<ReplayState> kept;
        for (ReplayState s : states) {
            s.camera = link != nullptr ? link->FindCamera(s.name) : nullptr;
            if (s.camera != nullptr)
                kept.push_back(s);
            else
                DirectorScriptProblem(&m_Source, "no camera %d for its state; the state is deleted", s.name);
        }
        states.swap(kept);
        idiom->ClearState();
        if (current != nullptr) idiom->ChangeState(currentName);
    }
}

void ReplayDirector::Start(int pass) {
    m_Kind = ms_RequestedKind;
    // This only marks the idiom as entered. Its ONENTRY list runs in the next Update, so a speed
    // set there is not overwritten by the defaults below.
    ChangeIdiom(m_Kind == kGoal ? 0 : m_Kind == kBooking ? 1 : 10);
    m_Pass = std::uint8_t(pass);
    m_Speed = kPassSpeed;
    m_BlendActive = false;
    m_PassFrames = 0;
    m_OverrunTold = false;
}

void ReplayDirector::Update() {
    if (m_pCurrentIdiom == nullptr) return;
    m_pCurrentIdiom->Update();
    if (m_BlendActive) {
        if (m_BlendStep >= m_BlendLength) {
            m_Speed = m_BlendTarget;
            m_BlendActive = false;
        } else {
            const float t = m_BlendStep / m_BlendLength;
            // The mix starts from the speed already mixed, so the change is not linear: from 1 to
            // 0 over 4 frames the speeds are 1, 0.75, 0.375, 0.09375 and then 0 from the first
            // branch.
            m_Speed = m_BlendTarget * t + m_Speed * (1.0f - t);
            m_BlendStep += 1.0f;
        }
    }
    int runs = 0;
    // A change of idiom makes Update return false, so the new idiom is entered and run within the
    // same frame. The bound stops idioms that keep switching to each other or never choose a
    // state. COMMON has normally run once above already, so its actions can run more than once per
    // frame.
    while (m_pCurrentIdiom != nullptr && !m_pCurrentIdiom->Update()) {
        if (++runs >= kLoopBound) {
            if (!m_LoopBoundTold) {
                kvoPrintf("ReplayDirector: %s idiom %d: no state after %d runs in a frame; the camera stays\n", m_File,
                          CurrentIdiomName(), kLoopBound);
                m_LoopBoundTold = true;
            }
            break;
        }
    }
    ++ms_FramesInIdiom;
    ++ms_FramesInState;
    if (++m_PassFrames == kPassBound && !m_OverrunTold) {
        kvoPrintf("ReplayDirector: %s idiom %d: the pass has run %d frames at speed %.2f; it ends\n", m_File,
                  CurrentIdiomName(), kPassBound, double(m_Speed));
        m_OverrunTold = true;
    }
}

// An unknown id keeps the current idiom. Selecting the idiom that is already current marks it as
// entered again and restarts its frame count.
bool ReplayDirector::ChangeIdiom(int id) {
    for (const auto& idiom : m_Idioms) {
        if (idiom->GetName() != id) continue;
        m_pCurrentIdiom = idiom.get();
        idiom->MarkEntered();
        ms_FramesInIdiom = 0;
        return true;
    }
    return false;
}

void ReplayDirector::ChangeState(int id) {
    if (m_pCurrentIdiom != nullptr && m_pCurrentIdiom->ChangeState(id)) ++m_StateChanges;
}

// Offers the rigs of the current idiom's states to the selector and returns the chosen camera's
// id, or -1; the state itself is not changed here. Type 1 looks ahead for a goal and type 2 for a
// shot, and if one is found soon its place is weighed as the later subject. Other types, or no
// such event, choose by the present subject alone.
int ReplayDirector::ChooseState(int type) {
    ShotSelector* selector = ShotSelector::Instance();
    if (selector == nullptr || m_pCurrentIdiom == nullptr) return -1;
    CameraTargetInfo now;
    CameraTargetInfo later;
    const ShotChoiceParams params;
    // The selector is shared, so rigs left from an earlier choice would otherwise compete with
    // this idiom's.
    selector->Clear();
    for (const ReplayState& s : m_pCurrentIdiom->States())
        if (s.camera != nullptr && s.camera->rig != nullptr) selector->AddRig(s.camera->rig);
    if (ms_pCameraLink != nullptr) ms_pCameraLink->ResetCameras(false);
    if (const ActiveCameraState* subject = ActiveCameraState::Instance()) subject->FillTargetInfo(now);
    const CameraSettings* chosen = nullptr;
    const int eventKind = type == 1 ? ReplayEvent::kGoal : type == 2 ? ReplayEvent::kShot : 0;
    const ReplayEvent* e = nullptr;
    if (eventKind != 0 && gReplayEventList != nullptr &&
        gReplayEventList->FindSoon(eventKind, ReplayEventList::kLookAhead, &e)) {
        later.subject = Vec4{float(e->large[0]), float(e->large[1]), float(e->large[2]), 1.0f};
        chosen = selector->ChooseWithLookahead(params, now, later);
    } else {
        chosen = selector->Choose(params, now);
    }
    return chosen != nullptr ? chosen->cameraId : -1;
}

void ReplayDirector::SetSpeedBlend(float target, float frames) {
    // A blend of no length (or no number) is the target at once.
    if (!(frames > 0.0f)) {
        m_Speed = target;
        m_BlendActive = false;
        return;
    }
    m_BlendTarget = target;
    m_BlendLength = frames;
    m_BlendStep = 0.0f;
    m_BlendActive = true;
}

int ReplayDirector::CurrentIdiomName() const { return m_pCurrentIdiom != nullptr ? m_pCurrentIdiom->GetName() : -1; }

int ReplayDirector::CurrentStateName() const {
    const ReplayState* s = m_pCurrentIdiom != nullptr ? m_pCurrentIdiom->CurrentState() : nullptr;
    return s != nullptr ? s->name : -1;
}

void ReplayDirector::NoteTarget(int team, int player) {
    // Only the latest 16 notes are kept until TakeTargetNotes empties the list, while
    // m_TargetChanges goes on counting those that were dropped.
    if (m_TargetNotes.size() >= 16) m_TargetNotes.erase(m_TargetNotes.begin());
    m_TargetNotes.push_back(TargetNote{team, player});
    ++m_TargetChanges;
}

std::vector<ReplayDirector::TargetNote> ReplayDirector::TakeTargetNotes() {
    std::vector<TargetNote> notes;
    notes.swap(m_TargetNotes);
    return notes;
}
