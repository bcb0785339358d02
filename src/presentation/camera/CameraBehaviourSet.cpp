/*
 * Decides which camera state the match is in and shows a camera of that state. Each update takes a
 * CameraSituation, turns it into a state number, and on a change lets the old behaviour exit
 * before the new one enters. A behaviour resets the cameras, aims the shared ActiveCameraState
 * subject and picks one of its camera ids, either by position, by draw or through the shot
 * selector. The lists of ids are filled through a registrar callback that works only while a set
 * exists. In a network match the server's state replaces the client's own choice.
 */
#include "presentation/camera/CameraBehaviourSet.h"

#include "platform/kernel/Kernel.h"
#include "foundation/EventManager.h"
#include "foundation/XmlNode.h"
#include "gamedata/MatchData.h"
#include "gamedata/NetworkMatchLink.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "match/AiClassRegistry.h"
#include "match/AiPlayer.h"
#include "match/CharacterModel.h"
#include "match/MatchQuery.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "presentation/CutsceneManager.h"
#include "presentation/GameCamera.h"
#include "presentation/camera/ActiveCameraState.h"
#include "presentation/camera/CameraInput.h"
#include "presentation/camera/CameraNetwork.h"
#include "render/PresentationRandom.h"

#include <cctype>
#include <cmath>

CameraBehaviourSet* CameraBehaviourSet::ms_pInstance = nullptr;

namespace {

// The position in this table is the state number used throughout, also where the code writes it as
// a bare number: 13 is CAM_STATE_ESTABLISHING and 28 is CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE.
// The order must stay in step with kRows and with the numbers in ChooseCameraState and
// ChooseTarget.
const char* const kStateNames[CameraBehaviourSet::kStates] = {
    "CAM_STATE_OPEN_PLAY",
    "CAM_STATE_NEAR_CORNER",
    "CAM_STATE_FAR_CORNER",
    "CAM_STATE_FAR_CORNER_WIDE_SCREEN",
    "CAM_STATE_FREE_KICK",
    "CAM_STATE_THREATENING_FREE_KICK",
    "CAM_STATE_FREE_KICK_IN_AIR",
    "CAM_STATE_FREE_KICK_ZONAL",
    "CAM_STATE_KICK_OFF",
    "CAM_STATE_NEAR_THROW_IN",
    "CAM_STATE_FAR_THROW_IN",
    "CAM_STATE_GOAL_KICK",
    "CAM_STATE_PENALTY",
    "CAM_STATE_ESTABLISHING",
    "CAM_STATE_FOUL",
    "CAM_STATE_PLAYER_SWAP",
    "CAM_STATE_INJURED",
    "CAM_STATE_SP_TRANSITION_THROWIN",
    "CAM_STATE_SP_TRANSITION_CORNER",
    "CAM_STATE_SP_TRANSITION_GOAL_KICK",
    "CAM_STATE_SP_TRANSITION_FREE_KICK",
    "CAM_STATE_PENALTY_TAKEN_IN_SHOOTOUT",
    "CAM_STATE_CS_TRANSITION_FOUL",
    "CAM_STATE_CS_TRANSITION_GOAL",
    "CAM_STATE_CS_TRANSITION_SUBSTITUTION",
    "CAM_STATE_CS_TRANSITION_END_OF_PERIOD",
    "CAM_STATE_GOAL_KICK_CPU_CLOSE_UP",
    "CAM_STATE_GOAL_KICK_HUMAN_CLOSE_UP",
    "CAM_STATE_GOAL_KICK_CPU_CLOSE_UP_GOALIE",
    "CAM_STATE_THROW_IN_CLOSE_UP",
    "CAM_STATE_CUTSCENE",
};

// Neither pointer may be null; CameraStateIndex checks the name before it calls.
bool SameNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // The loop ends when either string does, so this is true only if both ended together: "abc"
    // against "ab" compares 'c' with the terminator and fails.
    return *a == *b;
}

// The registrar is a plain function without an object, so the set that receives the cameras is
// kept here. The set's constructor fills it and its destructor empties it.
CameraBehaviourSet* s_Registering = nullptr;

// Returns false when there is no set or when the element's name is not a known state.
bool RegisterWithSet(int cameraId, const XmlNode* stateElement) {
    return s_Registering != nullptr && s_Registering->AddCamera(cameraId, stateElement);
}

}  // namespace

// ---- the behaviours

enum class BehaviourKind { kUser, kPlain, kCorner, kGoalKick, kPenalty, kOrbit, kTransition, kEndOfPeriod, kCutscene };
// How a behaviour finds its camera: kFirst takes position 0, kRandom draws a position, kShot
// leaves it to the shot selector, kKept stays at the position the user chose, and kNone selects
// nothing.
enum Choice { kFirst = 0, kRandom = 1, kShot = 2, kKept = 3, kNone = 4 };

// The fixed traits of one state. A viewClass of 2 counts as a play view and a match view, 1 as a
// match view only, and 0 as neither. The distance is in centimetres and is used by orbit kinds 0,
// 1, 3 and 4, where a negative value puts the subject point against the heading.
struct BehaviourRow {
    BehaviourKind kind;
    int choice;
    int viewClass;
    int orbitKind;
    float distance;
    int lowestVolume;  // transitions: the lowest volume kind the target is framed by
};

namespace {

using K = BehaviourKind;
// Indexed by state number, two rows to a line, so the third line holds states 4 and 5. A row put
// in the middle would shift the states after it away from their names.
const BehaviourRow kRows[CameraBehaviourSet::kStates] = {
    {K::kUser, kKept, 2, 0, 0.0f, 0},          {K::kCorner, kFirst, 2, 0, 0.0f, 0},
    {K::kCorner, kFirst, 2, 0, 0.0f, 0},       {K::kCorner, kFirst, 2, 0, 0.0f, 0},
    {K::kOrbit, kFirst, 2, 3, -1500.0f, 0},    {K::kOrbit, kFirst, 2, 4, -2500.0f, 0},
    {K::kOrbit, kFirst, 2, 2, 0.0f, 0},        {K::kOrbit, kFirst, 2, 5, 0.0f, 0},
    {K::kPlain, kRandom, 1, 0, 0.0f, 0},       {K::kOrbit, kFirst, 2, 0, -800.0f, 0},
    {K::kOrbit, kFirst, 2, 1, -500.0f, 0},     {K::kGoalKick, kFirst, 2, 0, 0.0f, 0},
    {K::kPenalty, kFirst, 2, 0, 0.0f, 0},      {K::kPlain, kFirst, 0, 0, 0.0f, 0},
    {K::kPlain, kFirst, 2, 0, 0.0f, 0},        {K::kPlain, kFirst, 2, 0, 0.0f, 0},
    {K::kPlain, kFirst, 2, 0, 0.0f, 0},        {K::kTransition, kShot, 0, 0, 0.0f, 5},
    {K::kTransition, kShot, 0, 0, 0.0f, 5},    {K::kTransition, kShot, 0, 0, 0.0f, 5},
    {K::kTransition, kShot, 0, 0, 0.0f, 5},    {K::kTransition, kShot, 1, 0, 0.0f, 3},
    {K::kTransition, kShot, 0, 0, 0.0f, 5},    {K::kTransition, kShot, 0, 0, 0.0f, 7},
    {K::kPlain, kFirst, 2, 0, 0.0f, 0},        {K::kEndOfPeriod, kRandom, 0, 0, 0.0f, 3},
    {K::kGoalKick, kRandom, 1, 0, 0.0f, 0},    {K::kOrbit, kFirst, 2, 2, 0.0f, 0},
    {K::kTransition, kRandom, 1, 0, 0.0f, 4},  {K::kTransition, kShot, 1, 0, 0.0f, 7},
    {K::kCutscene, kNone, 0, 0, 0.0f, 0},
};

}  // namespace

// Runs one state: it holds the state's camera ids in the order they were registered and carries
// out entering, updating, leaving, suspending and resuming. The task and the selector are shared
// by all the behaviours and not owned, so whatever a behaviour sets in them or in the input pad it
// has to give back in Exit.
class CameraBehaviour {
public:
    CameraBehaviour(int type, CameraTaskLink* task, ShotSelector* selector)
        : m_Type(type), m_Row(kRows[type]), m_pTask(task), m_pSelector(selector) {
        // The states whose cameras take input from the pad of the set piece's taker. Among the
        // orbit states these are kinds 3 and 5, which are states 4 and 7.
        m_HasInput = m_Row.kind == K::kCorner || m_Row.kind == K::kGoalKick || m_Row.kind == K::kPenalty ||
                     (m_Row.kind == K::kOrbit && (m_Row.orbitKind == 3 || m_Row.orbitKind == 5));
    }

    void AddCamera(int id) { m_Cameras.push_back(id); }
    const std::vector<int>& Cameras() const { return m_Cameras; }
    int ViewClass() const { return m_Row.viewClass; }
    // Gives -1 for an empty list and for the past-the-end position that SelectUserCamera stores
    // when it does not find its camera.
    int Position() const { return m_Position < int(m_Cameras.size()) ? m_Position : -1; }
    // Only stores the position. The picture changes when SelectCurrent next runs, on an enter, a
    // resume or a reshow.
    void SetUserPosition(int p) { m_Position = p; }

    void Enter(const CameraSituation& s) {
        EnterState(s);
        // The camera-change handlers hear whether the state shows a camera.
        const std::int32_t none = m_Row.choice == kNone ? 1 : 0;
        // Sent after the state is entered, with 1 for the cutscene state and 0 for the rest. The
        // handlers get the address of a local, which is valid only until Enter returns.
        gEventManager.m_CameraChangeEvents.Send(&none);
    }

    // Penalty, orbit and transition states have their own sequences and return early; the others
    // go through the switch on the row's choice.
    void EnterState(const CameraSituation& s) {
        if (m_Row.kind == K::kPenalty) {
            m_Position = 0;
            Reset();
            if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
                // In a shootout the goal is always that of team 1, as the defending team is asked
                // for only in other states. The subject is set and updated before the camera is
                // selected, so that it already stands at the goal.
                const int team = MatchQuery::GetGameStateId() == AiClassId::GSPENALTYSHOOTOUT ? 1 : DefendingTeam();
                subject->SetGoalTarget(team);
                subject->UpdateSubject();
            }
            SelectCurrent(s);
            return;
        }
        if (m_Row.kind == K::kOrbit) {
            // Makes UpdateOrbit take the wanted heading at once. Without this the subject would
            // swing in from the heading of the previous set piece.
            m_Started = false;
            Reset();
            UpdateOrbit(s);
            m_Position = 0;
            SelectCurrent(s);
            if (m_HasInput) ApplyTakerInputPad();
            return;
        }
        if (m_Row.kind == K::kTransition || m_Row.kind == K::kEndOfPeriod) {
            EnterTransition(s);
            return;
        }
        Reset();
        switch (m_Row.choice) {
            case kFirst:
                // A set piece's own cameras show the ball, not the person a
                // transition framed before them.
                if (m_Row.kind == K::kCorner || m_Row.kind == K::kGoalKick || m_Row.kind == K::kPlain)
                    if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
                        subject->Cut();
                        subject->UpdateSubject();
                    }
                m_Position = 0;
                SelectCurrent(s);
                break;
            case kRandom:
                // A client shows the serving console's draw when it comes.
                if (CameraNetwork::IsClient()) break;
                // An empty list draws nothing: the current camera stays.
                if (!m_Cameras.empty()) {
                    m_Position = int(PresentationRandom::IntFastRand(std::uint32_t(m_Cameras.size())));
                    // Must stay inside the check for an empty list, because TellPosition indexes
                    // the list without a check of its own.
                    TellPosition();
                    if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
                        subject->Cut();
                        subject->UpdateSubject();
                    }
                }
                SelectCurrent(s);
                break;
            case kKept:
                SelectCurrent(s);
                break;
            default:
                // Reached by the cutscene state alone: the cameras have been reset but none is
                // selected.
                break;
        }
        if (m_HasInput) ApplyTakerInputPad();
        // Open play takes the camera inputs from the menus' pad, as the
        // set-piece behaviours leave them.
        if (m_Row.kind == K::kUser) UseMenuCameraInputPad();
        if (m_Row.kind == K::kUser)
            if (ActiveCameraState* subject = ActiveCameraState::Instance()) {
                subject->SetIncidentTarget();
                subject->UpdateSubject();
            }
    }

    // Runs each frame, also in the frame of entering. The taker's pad is applied again each time,
    // so a change of taker is followed; orbit states set it only on entering and resuming, and
    // here move their subject.
    void Update(const CameraSituation& s) {
        if (m_HasInput && m_Row.kind != K::kOrbit) ApplyTakerInputPad();
        if (m_Row.kind == K::kOrbit) UpdateOrbit(s);
    }

    // Gives back what entering took: the camera inputs, the raised detail level of the framed
    // person, and the shot selector's contents. ChooseShot adds the rigs anew on each entry and
    // removes none itself, so the selector has to be cleared on leaving.
    void Exit() {
        if (m_HasInput) UseMenuCameraInputPad();
        if (m_Row.kind == K::kTransition || m_Row.kind == K::kEndOfPeriod) SetTarget(nullptr);
        if (m_Row.choice == kShot || m_Row.kind == K::kTransition || m_Row.kind == K::kEndOfPeriod)
            if (m_pSelector != nullptr) {
                m_pSelector->Clear();
                m_pSelector->ClearHistory();
            }
    }

    // Hands back the pad and remembers the position. Transitions and cutscenes save nothing, and
    // Resume leaves them alone in the same way.
    void Suspend() {
        if (m_Row.kind == K::kTransition || m_Row.kind == K::kEndOfPeriod || m_Row.kind == K::kCutscene) return;
        if (m_HasInput) UseMenuCameraInputPad();
        if (m_Row.choice == kFirst || m_Row.choice == kRandom) m_Saved = m_Position;
    }

    // Open play, orbit and penalty states are entered again, since their subject must be aimed
    // afresh. The remaining states only select their saved camera, so a drawn camera is not drawn
    // a second time.
    void Resume(const CameraSituation& s) {
        if (m_Row.kind == K::kTransition || m_Row.kind == K::kEndOfPeriod || m_Row.kind == K::kCutscene) return;
        if (m_Row.kind == K::kUser || m_Row.kind == K::kOrbit || m_Row.kind == K::kPenalty) Enter(s);
        if (m_Row.kind == K::kPenalty) return;
        if (m_HasInput) ApplyTakerInputPad();
        if (m_Row.choice == kFirst || m_Row.choice == kRandom) m_Position = m_Saved;
        SelectCurrent(s);
    }

    // Shows the behaviour's camera again after other cameras were shown
    // (an instant replay asked for from play): a kept or saved camera is
    // selected again, a transition chooses its shot afresh.
    void Reshow(const CameraSituation& s) {
        if (m_Row.kind == K::kCutscene) return;
        if (m_Row.kind == K::kTransition || m_Row.kind == K::kEndOfPeriod) {
            Exit();
            Enter(s);
            return;
        }
        Suspend();
        Resume(s);
    }

    // SetTarget still looks up the player model of the leaving person to restore its level, so
    // this has to be called while that person exists.
    void OnCharacterRemoved(const CharacterModel* model) {
        if (model != nullptr && model == m_pTarget) SetTarget(nullptr);
    }

private:
    void Reset() {
        if (m_pTask != nullptr) m_pTask->ResetCameras(true);
    }

    static int DefendingTeam() { return MatchQuery::GetSetPieceDefendingTeam(); }

    // The camera at the current position; with no camera there (an empty
    // list, a user camera no open-play camera has) nothing is selected.
    void SelectCurrent(const CameraSituation& s) {
        if (m_pTask == nullptr) return;
        if (m_Position < 0 || m_Position >= int(m_Cameras.size())) {
            if (!m_Warned) {
                kvoPrintf("camera state %s has no camera to show\n", CameraBehaviourSet::CameraStateName(m_Type));
                // Warns once for each behaviour, as the same empty state can be entered many times
                // in a match.
                m_Warned = true;
            }
            return;
        }
        const int id = m_Cameras[std::size_t(m_Position)];
        if (m_Row.kind == K::kCorner || m_Row.kind == K::kPenalty || m_Row.kind == K::kGoalKick) {
            CameraSettings settings;
            settings.cameraId = id;
            const int mx = s.ball.x < 0.0f ? 1 : 0;
            const int mz = s.ball.z < 0.0f ? 1 : 0;
            // The signs of the ball's x and z choose the mirrored start. With the ball at x =
            // -5000 and z = 300, mx is 1 and mz is 0, so a goal kick gets mode 2 and a corner or
            // penalty mode 1.
            settings.positionMode = std::uint8_t(m_Row.kind == K::kGoalKick ? 2 * mx + mz : mx);
            // The corner's mirrored camera is told; a client that cannot be
            // told (a large id) mirrors it by the ball it shows.
            if (m_Row.kind != K::kGoalKick) CameraNetwork::TellChoice(settings);
            m_pTask->SelectCameraWithSettings(settings);
            return;
        }
        m_pTask->SelectCamera(id);
    }

    // The drawn camera of the list, told to the clients with start modes 0.
    void TellPosition() const {
        CameraSettings settings;
        settings.cameraId = m_Cameras[std::size_t(m_Position)];
        CameraNetwork::TellChoice(settings);
    }

    // The taker's pad drives the set-piece cameras' inputs: -1 leaves them,
    // 8 (a computer taker) turns them off.
    static void ApplyTakerInputPad() {
        const int pad = MatchQuery::GetSetPieceTakerPad();
        if (pad < 0) return;
        if (pad >= 8)
            DisableCameraInputs();
        else
            SetCameraInputPad(pad);
    }

    // The subject orbits the ball so that the orbital cameras look along
    // the kick.
    void UpdateOrbit(const CameraSituation& s) {
        ActiveCameraState* subject = ActiveCameraState::Instance();
        if (subject == nullptr) return;
        const Vec4 b = s.ball;
        const Vec4 spot = MatchQuery::GetSetPieceCameraSubject();
        const float a = std::atan2(spot.z, spot.x) / CameraAngles::kRadians;
        const int kind = m_Row.orbitKind;
        if (kind == 2 || kind == 5) {
            // Kind 2 puts the subject on the defending team's goal, kind 5 a fifth of the way
            // there from the ball: with the ball at x = 1000 and the goal at x = 5000 the point is
            // at 1800. There is no easing for these two kinds.
            const Vec4 g{MatchQuery::GetGoalX(DefendingTeam()), 0.0f, 0.0f, 1.0f};
            Vec4 p = g;
            if (kind == 5) p = Vec4{b.x + 0.2f * (g.x - b.x), b.y + 0.2f * (g.y - b.y), b.z + 0.2f * (g.z - b.z), 1.0f};
            // Dividing by kRadians gives degrees. Together with the 270 - h below, the yaw runs
            // from +x towards +z: a goal straight along +x gives 90 + 180 = 270 and so yaw 0, one
            // straight along +z gives 180 and so yaw 90.
            const float h = std::atan2(p.x - b.x, p.z - b.z) / CameraAngles::kRadians + 180.0f;
            subject->SetOrbitPoint(p, Vec4{0.0f, 270.0f - h, 0.0f, 0.0f}, b);
            return;
        }
        // Kinds 3 and 4 share the same heading and differ only in their row's distance. Kinds 0
        // and 1 end up half a turn apart.
        const float t = kind == 0 ? a - 180.0f : kind == 1 ? a - 360.0f : a + 180.0f;
        // Each call closes a tenth of the remaining turn, so a lag of 10 degrees shrinks by 1,
        // then by 0.9. The step is per call and not per second, so the pace follows the update
        // rate.
        m_Heading = m_Started ? m_Heading + 0.1f * CameraAngles::Reduce(t - m_Heading) : t;
        m_Started = true;
        const float r = m_Heading * CameraAngles::kRadians;
        // With the heading at 180 and a distance of -1500, the cosine is -1 and the point lies
        // 1500 beyond the ball along +x. The ball itself goes in as the second point.
        const Vec4 point{b.x + m_Row.distance * std::cos(r), b.y, b.z + m_Row.distance * std::sin(r), 1.0f};
        subject->SetOrbitPoint(point, Vec4{0.0f, m_Heading, 0.0f, 0.0f}, b);
    }

    // A transition frames a person (the state's focus: the coming taker, a
    // goal's scorer; the goalkeeper of a goal kick's close-up; the last to
    // touch the ball at the end of a period) and lets the shot selector pick
    // among its cameras; with nobody to frame the subject is cut to the ball.
    void EnterTransition(const CameraSituation& s) {
        int lowest = 3;
        const int highest = 10;
        // Releases the person framed before, so that his detail level is restored even if nobody
        // is framed this time.
        SetTarget(nullptr);
        const bool engine = RunsMatchEngine();
        CharacterModel* target = nullptr;
        if (m_Row.kind == K::kEndOfPeriod) {
            if (engine) {
                // A network game always tries the last player to touch the ball; any other match
                // does so on one draw of two. The referee stands in when the draw fails or there
                // is no such player.
                if (gMatchData.m_NetworkGame != 0 || (PresentationRandom::IntFastRand(2) & 1u) != 0)
                    target = MatchQuery::GetLastTouchPlayerModel();
                if (target == nullptr) target = MatchQuery::GetRefereeModel();
            }
        } else {
            target = ChooseTarget(engine, lowest);
        }
        Reset();
        ActiveCameraState* subject = ActiveCameraState::Instance();
        CameraTargetInfo info;
        info.subject = s.ball;
        // A network client leaves the subject alone here and also picks no camera below; it only
        // takes over the framed person's detail level.
        if (subject != nullptr && engine) {
            if (target == nullptr) {
                subject->SetTargetPoint(s.ball);
                subject->Cut();
            } else {
                subject->SetTargetEntity(target, 1);
                // On one draw of two the framing is varied. The highest kind is not included: with
                // lowest 5 the draw is 0 to 4, giving kinds 5 to 9.
                if ((PresentationRandom::IntFastRand(2) & 1u) != 0 && lowest != -1 && highest > lowest)
                    subject->SetVolumeKind(lowest + int(PresentationRandom::IntFastRand(std::uint32_t(highest - lowest))));
            }
            subject->UpdateSubject();
            // Filled after the update, so the shot selector judges its rigs against the person
            // just framed and not the earlier subject.
            subject->FillTargetInfo(info);
        }
        SetTarget(target);
        if (m_Row.choice == kRandom) {
            if (!engine) return;
            if (!m_Cameras.empty()) {
                m_Position = int(PresentationRandom::IntFastRand(std::uint32_t(m_Cameras.size())));
                TellPosition();
            }
            SelectCurrent(s);
        } else if (engine) {
            ChooseShot(info);
        }
    }

    // Whom the transition frames, and the lowest volume kind it frames him
    // by.
    CharacterModel* ChooseTarget(bool engine, int& lowest) const {
        switch (m_Type) {
            case 28: {
                lowest = 4;
                if (!engine) return nullptr;
                CharacterModel* keeper = MatchQuery::GetSetPieceKeeperModel();
                CameraNetwork::TellTarget(keeper, 1);
                return keeper;
            }
            case 21: lowest = 3; break;
            case 23:
            case 29: lowest = 7; break;
            default: lowest = 5; break;
        }
        CharacterModel* focus = MatchQuery::GetStateFocusModel();
        CameraNetwork::TellTarget(focus, 1);
        // An official (the referee at a booking) is framed closer.
        if (engine && focus != nullptr && m_Type != 20 && m_Type != 21 && m_Type != 23 && m_Type != 29 &&
            IsA(focus->m_pCharacter, AiClassId::OFFICIAL) != 0)
            lowest = 7;
        return focus;
    }

    // The framed person is drawn at his most detailed level while framed.
    void SetTarget(CharacterModel* target) {
        if (m_pTarget != nullptr)
            if (PlayerModel* model = FindPlayerModelOf(m_pTarget)) model->m_MinLevel = -1;
        m_pTarget = target;
        if (m_pTarget != nullptr)
            if (PlayerModel* model = FindPlayerModelOf(m_pTarget)) model->m_MinLevel = 0;
    }

    // True outside network games and on the server of one; false on a network client, where the
    // random draws and shot choices must not be made.
    static bool RunsMatchEngine() {
        return gMatchData.m_NetworkGame == 0 || gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0;
    }

    void ChooseShot(const CameraTargetInfo& info) {
        if (m_pSelector == nullptr || m_pTask == nullptr) return;
        // Ids without a camera, and cameras without a rig, are passed over, so the selector may
        // get fewer rigs than the state has ids.
        for (int id : m_Cameras)
            if (GameCamera* camera = m_pTask->FindCamera(id))
                if (camera->rig != nullptr) m_pSelector->AddRig(camera->rig);
        ShotChoiceParams params;
        params.flags &= ~(ShotChoiceParams::kExcludeUsed | ShotChoiceParams::kFacing);
        const CameraTargetInfo copy = info;
        m_pSelector->Choose(params, copy);
    }

    int m_Type;
    BehaviourRow m_Row;
    CameraTaskLink* m_pTask;
    ShotSelector* m_pSelector;
    std::vector<int> m_Cameras;
    // Index into m_Cameras. It may equal or exceed the list's size, which means no camera to show.
    int m_Position = 0;
    // The position at the last Suspend, used only by the kFirst and kRandom states.
    int m_Saved = 0;
    bool m_HasInput = false;
    bool m_Warned = false;
    bool m_Started = false;
    // The eased orbit heading in degrees; it counts only while m_Started is true.
    float m_Heading = 0.0f;
    // The person framed by a transition, not owned; OnCharacterRemoved clears it when he leaves.
    CharacterModel* m_pTarget = nullptr;
};

// ---- the set

CameraSituation CameraSituation::FromMatch() {
    CameraSituation s;
    s.gameState = MatchQuery::GetGameStateId();
    s.nextGameState = MatchQuery::GetNextGameStateId();
    // The cameras work in centimetres; the match in metres.
    const Vec4 ball = MatchQuery::GetBallPosition();
    s.ball = Vec4{ball.x * 100.0f, ball.y * 100.0f, ball.z * 100.0f, 1.0f};
    if (const CutsceneManager* cutscenes = CutsceneManager::Instance()) s.cutsceneState = cutscenes->GetState();
    const int pad = MatchQuery::GetSetPieceTakerPad();
    // The same limits as in ApplyTakerInputPad: 0 to 7 is a person's pad, 8 and up a computer
    // taker, below 0 no pad.
    s.takerHuman = pad >= 0 && pad < 8;
    s.wideScreen = X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kWideScreen) != 0;
    // The phase of the restart and the flight of the ball, asked only in
    // the states whose choice reads them.
    switch (s.gameState) {
        case AiClassId::GSGOALKICK: {
            int shot = 0;
            s.setPiecePhase1 = MatchQuery::IsSetPieceInPhase1(shot);
            break;
        }
        case AiClassId::GSFREEKICK:
            s.setPieceShotStruck = MatchQuery::IsSetPieceShotStruck();
            s.setPieceUnderWay = MatchQuery::IsSetPieceUnderWay();
            s.inShootingRange = MatchQuery::IsSetPieceInShootingRange();
            s.zonalFreeKick = MatchQuery::IsZonalFreeKick();
            break;
        case AiClassId::GSTHROWIN: s.throwInCloseUp = MatchQuery::IsThrowInCloseUp(); break;
        case AiClassId::GSNORMALPLAY:
            s.ballInFlight = MatchQuery::IsBallInFlightOverPitch();
            s.ballFromSetPieceShot = MatchQuery::IsBallFromSetPieceShot();
            break;
        default: break;
    }
    return s;
}

// At 50 frames a second the in-air hold is 16 frames and the goal delay 75. Both are kept in
// bytes, so the rate may be at most 170, where the delay reaches 255. The set must be built before
// cameras are loaded, or their registration is refused.
CameraBehaviourSet::CameraBehaviourSet(CameraTaskLink* task, ShotSelector* selector, int framesPerSecond)
    : m_InAirHold(std::uint8_t(framesPerSecond / 3)), m_GoalDelay(std::uint8_t(float(framesPerSecond) * 1.5f)) {
    for (int i = 0; i < kStates; ++i) m_Behaviours[i] = std::make_unique<CameraBehaviour>(i, task, selector);
    ms_pInstance = this;
    s_Registering = this;
    SetCameraStateRegistrar(&RegisterWithSet);
}

CameraBehaviourSet::~CameraBehaviourSet() {
    // A newer set may have taken over already; the checks keep an older one from switching off the
    // newer one's registration.
    if (s_Registering == this) {
        s_Registering = nullptr;
        SetCameraStateRegistrar(nullptr);
    }
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

int CameraBehaviourSet::CameraStateIndex(const char* name) {
    if (name == nullptr) return -1;
    for (int i = 0; i < kStates; ++i)
        if (SameNoCase(kStateNames[i], name)) return i;
    return -1;
}

const char* CameraBehaviourSet::CameraStateName(int index) {
    return index >= 0 && index < kStates ? kStateNames[index] : "";
}

// The state is not checked and must be from 0 to kStates - 1; CurrentPosition is the one that
// accepts any number.
const std::vector<int>& CameraBehaviourSet::Cameras(int state) const { return m_Behaviours[state]->Cameras(); }

// The order of the calls is the order of the list, so the first camera registered for a state is
// the one a kFirst state shows. Repeated ids are kept.
bool CameraBehaviourSet::AddCamera(int cameraId, const XmlNode* stateElement) {
    const int state = CameraStateIndex(stateElement != nullptr ? stateElement->NodeName() : nullptr);
    if (state < 0) return false;
    m_Behaviours[state]->AddCamera(cameraId);
    return true;
}

// An unknown id stores the size of the list as the position, and GetUserCamera then gives -1.
// Cameras should be registered before this call, since one added later would land on that very
// position.
void CameraBehaviourSet::SelectUserCamera(int cameraId) {
    const std::vector<int>& list = Cameras(kOpenPlay);
    int position = int(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == cameraId) {
            position = int(i);
            break;
        }
    m_Behaviours[kOpenPlay]->SetUserPosition(position);
}

int CameraBehaviourSet::GetUserCamera() const {
    const int p = m_Behaviours[kOpenPlay]->Position();
    return p >= 0 ? Cameras(kOpenPlay)[std::size_t(p)] : -1;
}

int CameraBehaviourSet::CurrentPosition(int state) const {
    return state >= 0 && state < kStates ? m_Behaviours[state]->Position() : -1;
}

bool CameraBehaviourSet::IsPlayView() const { return m_Current >= 0 && m_Behaviours[m_Current]->ViewClass() == 2; }

bool CameraBehaviourSet::IsMatchView() const { return m_Current >= 0 && m_Behaviours[m_Current]->ViewClass() >= 1; }

// Forgets the state without calling Exit, so the next Update that finds a state enters it afresh.
void CameraBehaviourSet::Reset() {
    m_Current = -1;
    m_Saved = -1;
}

// Not a plain query: the answer depends on m_Current, counts m_Timer down and may use a random
// draw, so extra calls in a frame would shorten the holds. A result of -1 means no state.
int CameraBehaviourSet::ChooseCameraState(const CameraSituation& s) {
    const int a = s.cutsceneState;
    switch (s.gameState) {
        case AiClassId::GSKICKOFF: return kKickOff;
        case AiClassId::GSPENALTY:
        case AiClassId::GSPENALTYSHOOTOUT: return kPenalty;
        case AiClassId::GSGOALKICK:
            if (!s.setPiecePhase1) return kGoalKick;
            // The close-up is chosen once, while the goal kick state is current. On the next call
            // m_Current is already 26, 27 or 28 and is kept; drawing each frame would flicker
            // between cameras.
            if (m_Current != kGoalKick) return m_Current;
            if (s.takerHuman) return 27;
            // A computer taker gets 28 for draws of 1 or 2 and 26 for a draw of 0.
            return PresentationRandom::IntFastRand(3) != 0 ? 28 : 26;
        case AiClassId::GSFREEKICK:
            if (s.setPieceShotStruck) return kFreeKickInAir;
            if (s.setPieceUnderWay) return kOpenPlay;
            if (s.inShootingRange) return 5;
            if (s.zonalFreeKick) return 7;
            return 4;
        case AiClassId::GSCORNER:
            if (s.ball.z < 0.0f) return s.wideScreen ? 3 : 2;
            return 1;
        case AiClassId::GSTHROWIN:
            if (s.throwInCloseUp) return 29;
            return s.ball.z < 0.0f ? 10 : 9;
        case AiClassId::GSSETPIECE: return kOpenPlay;
        case AiClassId::GSSTARTOFMATCH: return a == 5 ? kCutscene : kOpenPlay;
        case AiClassId::GSSTARTOFPERIOD: return 13;
        case AiClassId::GSENDOFPERIOD:
        case AiClassId::GSENDOFMATCH: return a > 4 ? kCutscene : a >= 1 ? 25 : 13;
        case AiClassId::GSGOALSCORED:
            // Holds open play for a moment after a goal. With a delay of 75, counting starts once
            // the cutscene state is at least 1: 74 calls return open play and the 75th returns 23.
            // ChangeTo then sets the timer to 0, which keeps 23 current.
            if (m_Current == kOpenPlay && m_Timer == 0) m_Timer = m_GoalDelay;
            if (a > 4) return kCutscene;
            if (a >= 1) {
                if (m_Timer < 2) return 23;
                --m_Timer;
                return kOpenPlay;
            }
            return kOpenPlay;
        case AiClassId::GSSUBSTITUTION: return a > 4 ? kCutscene : 13;
        case AiClassId::GSBOOKING: return a > 4 ? kCutscene : a >= 1 ? 22 : kOpenPlay;
        case AiClassId::GSNORMALPLAY:
            if (m_Current == kFreeKickInAir) {
                // The timer stays at 0 while the struck shot is still flying. Once the flying ball
                // is no longer from the shot, a hold of 16 gives 15 more calls in this state and
                // open play on the 16th; a ball that comes down before the hold starts sets 1 and
                // ends the state in the same call.
                if (m_Timer == 0) {
                    if (s.ballInFlight) {
                        if (!s.ballFromSetPieceShot) m_Timer = m_InAirHold;
                    } else {
                        m_Timer = 1;
                    }
                }
                if (m_Timer > 0) {
                    if (m_Timer == 1) return kOpenPlay;
                    --m_Timer;
                }
                return kFreeKickInAir;
            }
            if (m_Current == kPenalty) return s.ballFromSetPieceShot ? kPenalty : kOpenPlay;
            return kOpenPlay;
        case AiClassId::GSDEADBALL:
            switch (s.nextGameState) {
                case AiClassId::GSSUBSTITUTION: return 13;
                case AiClassId::GSKICKOFF: return kKickOff;
                case AiClassId::GSGOALKICK: return 19;
                case AiClassId::GSFREEKICK: return 20;
                case AiClassId::GSCORNER: return 18;
                case AiClassId::GSTHROWIN: return 17;
                case AiClassId::GSPENALTYSHOOTOUT: return 21;
                default: return kOpenPlay;
            }
        case AiClassId::GSPLAYERSWAP: return 13;
        case AiClassId::GSAUTOREPLAY: return -1;
        default: return kOpenPlay;
    }
}

// Exit must come first: it clears the shared selector and the input pad, and would otherwise undo
// what the new state has just set. The timer is zeroed because goal and free kick waits share it.
void CameraBehaviourSet::ChangeTo(int state, const CameraSituation& situation) {
    if (m_Current >= 0) m_Behaviours[m_Current]->Exit();
    if (state >= 0) m_Behaviours[state]->Enter(situation);
    m_Current = state;
    m_Timer = 0;
}

void CameraBehaviourSet::Update() { Update(CameraSituation::FromMatch()); }

void CameraBehaviourSet::Update(const CameraSituation& situation) {
    if (m_Suspended) return;
    int s = ChooseCameraState(situation);
    // A network match's camera is the serving console's: it tells its
    // changes, a client takes them (a state it does not have keeps its own).
    if (gMatchData.m_NetworkGame != 0) {
        if (NetworkMatchLink::Session* session = NetworkMatchLink::GetSession()) {
            if (gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0) {
                // Sent on each update, whether or not the state has changed.
                session->SetCameraMode(s);
            } else {
                const int told = session->GetCameraMode(s, situation.cutsceneState);
                if (told >= -1 && told < kStates) s = told;
            }
        }
    }
    if (s != m_Current) ChangeTo(s, situation);
    if (m_Current >= 0) m_Behaviours[m_Current]->Update(situation);
}

// The state is parked in m_Saved and m_Current becomes -1, so the view queries answer false
// meanwhile. Calls do not nest: a second one before Resume would save -1 over the parked state.
void CameraBehaviourSet::Suspend() {
    m_Suspended = true;
    if (m_Current >= 0) m_Behaviours[m_Current]->Suspend();
    m_Saved = m_Current;
    m_Current = -1;
}

void CameraBehaviourSet::Resume() { Resume(CameraSituation::FromMatch()); }

void CameraBehaviourSet::Resume(const CameraSituation& situation) {
    if (!m_Suspended) return;
    m_Suspended = false;
    // Restored before choosing, because ChooseCameraState reads the current state and ChangeTo
    // needs it to call the right Exit. If the match has moved on, the new state is entered;
    // otherwise the old one resumes its camera.
    m_Current = m_Saved;
    const int s = ChooseCameraState(situation);
    if (s != m_Current)
        ChangeTo(s, situation);
    else if (m_Current >= 0)
        m_Behaviours[m_Current]->Resume(situation);
}

// Does nothing while suspended or without a state.
void CameraBehaviourSet::Reshow(const CameraSituation& situation) {
    if (!m_Suspended && m_Current >= 0) m_Behaviours[m_Current]->Reshow(situation);
}

void CameraBehaviourSet::OnCharacterRemoved(const CharacterModel* model) {
    // Asks every behaviour, since each keeps its own framed person.
    for (auto& b : m_Behaviours) b->OnCharacterRemoved(model);
}
