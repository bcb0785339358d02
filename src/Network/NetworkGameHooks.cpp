// The network game's hooks: the serving console's camera, cut-scene
// director, match and sounds hand their decisions to the registered
// messages, and a client reads them back.
#include "Network/ControllerServer.h"
#include "Network/CutsceneSync.h"
#include "Network/MatchMessages.h"
#include "Network/NetMessageManager.h"
#include "Network/NetSituationDisplay.h"
#include "Network/NetworkGame.h"

#include <memory>

namespace NetworkGame {

namespace {

// Looks the message up by T::kType and casts without a check, so the object registered under a
// kind must really be of that class. Callers have to test for nullptr, which is also the answer
// while no manager exists.
template <typename T>
T* Registered()
{
    NetMessageManager* manager = NetMessageManager::GetInstance();
    return manager ? static_cast<T*>(manager->GetRegistered(T::kType)) : nullptr;
}

void Queue(NetMessage* message)
{
    if (NetMessageManager* manager = NetMessageManager::GetInstance()) manager->QueueCopy(message);
}

// Owned here. GetPenaltyControl only lends the pointer, which goes stale once the control is
// destroyed or created anew, so fetch it again for each use.
std::unique_ptr<PenaltyControl> s_PenaltyControl;

}  // namespace

void CreatePenaltyControl() { s_PenaltyControl = std::make_unique<PenaltyControl>(); }
// Answers whether there was a control to destroy, so a second call in a row gives false.
bool DestroyPenaltyControl()
{
    const bool had = s_PenaltyControl != nullptr;
    s_PenaltyControl.reset();
    return had;
}
PenaltyControl* GetPenaltyControl() { return s_PenaltyControl.get(); }

// The registered message comes before the manager's own copy, so a value read from the network
// wins; m_Penalty answers only while no message is registered.
float Manager::GetPenaltyMeter() const
{
    const PenaltyMessage* m = Registered<PenaltyMessage>();
    return m ? m->m_Value : m_Penalty.value;
}

float Manager::GetPenaltyMeterDirection() const
{
    const PenaltyMessage* m = Registered<PenaltyMessage>();
    return m ? m->m_Direction : m_Penalty.direction;
}

// Writes the manager's copy and the registered message together, so both sources of
// GetPenaltyMeter agree. Nothing is queued here.
void Manager::SendPenaltyMeter(float value, float direction)
{
    m_Penalty.value = value;
    m_Penalty.direction = direction;
    ++m_Penalty.sent;
    if (PenaltyMessage* m = Registered<PenaltyMessage>()) {
        m->m_Value = value;
        m->m_Direction = direction;
    }
}

void Manager::SetPenaltyMeter(float value)
{
    m_Penalty.value = value;
    if (PenaltyMessage* m = Registered<PenaltyMessage>()) m->m_Value = value;
}

// Unlike SetPenaltyMeter, also sets m_Previous, so the message holds no difference between its
// last value and the new one.
void Manager::ResetPenaltyMeter(float value)
{
    m_Penalty.value = value;
    if (PenaltyMessage* m = Registered<PenaltyMessage>()) m->m_Value = m->m_Previous = value;
}

void Manager::SetPenaltySyncActive(int active)
{
    m_Penalty.syncActive = active;
    if (PenaltyMessage* m = Registered<PenaltyMessage>()) m->SetActive(active);
}

void Manager::SetSetPieceDirection(const Vec4& direction)
{
    m_SetPieceDirection = direction;
    if (SetPieceDirectionMessage* m = Registered<SetPieceDirectionMessage>()) {
        m->m_Direction[0] = direction.x;
        m->m_Direction[1] = direction.y;
        m->m_Direction[2] = direction.z;
        m->m_Direction[3] = direction.w;
    }
}

Vec4 Manager::GetSetPieceDirection() const
{
    if (const SetPieceDirectionMessage* m = Registered<SetPieceDirectionMessage>())
        return Vec4{m->m_Direction[0], m->m_Direction[1], m->m_Direction[2], m->m_Direction[3]};
    return m_SetPieceDirection;
}

void Manager::SetCameraMode(int mode)
{
    CameraStateMessage* m = Registered<CameraStateMessage>();
    // An unchanged mode leaves here, so m_ModeChanged is raised only by a real change and the
    // direction message's send flag stays as it was.
    if (!m || m->m_Mode == mode) return;
    if (SetPieceDirectionMessage* direction = Registered<SetPieceDirectionMessage>(); direction && IsServing()) {
        // The set-piece direction is sent only in modes 4 to 7 and 9 to 11; a change to mode 8,
        // for example, switches it off.
        const bool on = (mode >= 4 && mode <= 7) || (mode >= 9 && mode <= 11);
        direction->m_SendEnabled = on ? 1 : 0;
    }
    m->m_Mode = mode;
    m->m_ModeChanged = 1;
}

// Each call takes one mode off m_Pending, so modes that arrived together are played back one by
// one, and an extra call would skip one. With 4 and 30 pending, the first call gives 4; the second
// gives 30 in cut-scene state 4 or 5 and defaultMode in other states. Once the queue is empty,
// m_Mode answers.
int Manager::GetCameraMode(int defaultMode, int cutsceneState)
{
    CameraStateMessage* m = Registered<CameraStateMessage>();
    if (!m) return 0;
    int mode = m->m_Mode;
    if (!m->m_Pending.empty()) {
        mode = m->m_Pending.front();
        m->m_Pending.pop_front();
    }
    if (mode == 30 && cutsceneState != 4 && cutsceneState != 5) mode = defaultMode;
    return mode;
}

void Manager::SetCameraFocusPlayer(int index)
{
    CameraStateMessage* m = Registered<CameraStateMessage>();
    // The comparison is made on the byte that is stored: -1 becomes 255, the same value
    // GetCameraFocusIndex gives without a message.
    if (!m || m->m_Focus == std::uint8_t(index)) return;
    m->m_Focus = std::uint8_t(index);
    m->m_FocusChanged = 1;
}

int Manager::GetCameraFocusIndex() const
{
    const CameraStateMessage* m = Registered<CameraStateMessage>();
    return m ? m->m_Focus : 255;
}

void Manager::SendCameraTarget(int kind, int group, int entity, int value, const float* position)
{
    TargetTypeMessage* m = Registered<TargetTypeMessage>();
    if (!m) return;
    // The wanted target is built apart from the registered one so that the two can be compared.
    // Fields the kind does not use keep their registered values: kind 6 with value 12 changes
    // m_Value but carries the old entity and position along.
    TargetTypeMessage next;
    next.m_Kind = kind;
    next.m_Group = std::uint8_t(group ? 1 : 0);
    // Kinds 1 to 3 name an entity, cut to six bits (0 to 63).
    next.m_Entity = std::uint8_t(kind >= 1 && kind <= 3 ? entity & 0x3F : m->m_Entity);
    next.m_EntityFlag = std::uint8_t(kind >= 1 && kind <= 3 ? 1 : m->m_EntityFlag);
    next.m_Value = kind == 6 ? value : m->m_Value;
    for (int i = 0; i < 4; ++i) next.m_Position[i] = kind == 5 && position ? position[i] : m->m_Position[i];
    // A position is sent as a point, so its fourth part is 1 whatever the caller passed.
    if (kind == 5) next.m_Position[3] = 1.0f;
    // A target that is already the registered one is not queued again, so callers may repeat
    // themselves every frame.
    if (m->SameTarget(next)) return;
    m->m_Kind = next.m_Kind;
    m->m_Group = next.m_Group;
    m->m_Entity = next.m_Entity;
    m->m_EntityFlag = next.m_EntityFlag;
    m->m_Value = next.m_Value;
    for (int i = 0; i < 4; ++i) m->m_Position[i] = next.m_Position[i];
    Queue(m);
}

void Manager::SendDirectorsChoice(int choice, int first, int second)
{
    DirectorsChoiceMessage* m = Registered<DirectorsChoiceMessage>();
    if (!m) return;
    m->m_Choice = choice;
    m->m_First = std::uint8_t(first);
    m->m_Second = std::uint8_t(second);
    Queue(m);
}

void Manager::GetDirectorsChoice(int out[4]) const
{
    const DirectorsChoiceMessage* m = Registered<DirectorsChoiceMessage>();
    // Without a message the choice reads as 9 with both values 0. The fourth entry is 0 in either
    // case.
    out[0] = m ? m->m_Choice : 9;
    out[1] = m ? m->m_First : 0;
    out[2] = m ? m->m_Second : 0;
    out[3] = 0;
}

void Manager::SetAiFocusPlayer(const void* model)
{
    if (AiFocusPlayerMessage* m = Registered<AiFocusPlayerMessage>()) m->SetFocus(model);
}

void Manager::SendSetPieceTaker(const void* model)
{
    // One capture per set piece: ClearSetPieceLatch arms it and the first call on the serving
    // console disarms it, even when that call has no model. The known flag below is set on every
    // call, on clients too.
    if (m_SetPieceTakerArmed && IsServing()) {
        if (model)
            if (SetPieceTakerMessage* m = Registered<SetPieceTakerMessage>()) m->Capture(model);
        m_SetPieceTakerArmed = 0;
    }
    m_SetPieceTakerKnown = 1;
}

int Manager::GetSetPieceTakerIndex() const
{
    const SetPieceTakerMessage* m = Registered<SetPieceTakerMessage>();
    return m ? m->m_Index : 255;
}

int Manager::GetSetPieceTakerValue() const
{
    const SetPieceTakerMessage* m = Registered<SetPieceTakerMessage>();
    return m ? static_cast<int>(m->m_Values[0]) : -1;
}

// Only indices 0 to 51 reach the installed call; outside that range, or with no call installed,
// the answer is -1.
int Manager::GetEntityGameSlot(int index) const
{
    const MatchCalls& calls = GetMatchCalls();
    return calls.entitySlot && index >= 0 && index < 52 ? calls.entitySlot(index) : -1;
}

void Manager::OnSetPieceTakerReceived(const SetPieceTakerMessage& m)
{
    m_SetPieceTakerKnown = 1;
    // Set before the control is looked up, so the display follows the message even when no penalty
    // control exists.
    NetSituationDisplay::Get().m_DisplayMode = m.m_Kind;
    PenaltyControl* control = GetPenaltyControl();
    if (!control) return;
    if (m.m_Kind == 3) {
        control->Configure(m.m_Values[1], m.m_Values[0]);
        // The penalty panel goes up with the taker (its relay from the
        // server's panels is not built): the meter runs until play goes on.
        m_PenaltyPanelShown = 1;
    } else {
        control->m_HoldTimeB = m.m_Values[1];
        control->m_HoldTimeA = m.m_Values[0];
    }
}

void Manager::SetPenaltyControlDirection(float direction)
{
    if (PenaltyControl* control = GetPenaltyControl()) control->m_MeterDirection = direction;
}

// Gives 1 to the first caller only; later calls get 0 until ClearSetPieceLatch opens the latch
// again.
int Manager::BeginSetPieceLatch()
{
    if (m_SetPieceLatch) return 0;
    m_SetPieceLatch = 1;
    return 1;
}

void Manager::ClearSetPieceLatch()
{
    // The panel goes down only if a set piece was latched, while the taker is armed again below in
    // either case.
    if (m_SetPieceLatch) m_PenaltyPanelShown = 0;
    m_SetPieceLatch = 0;
    m_SetPieceTakerArmed = 1;
}

bool Manager::SendNetworkSound(int id, int value)
{
    SoundMessage* m = Registered<SoundMessage>();
    return m && id < SoundMessage::kSounds && m->QueueStart(id, value);
}

bool Manager::SendSoundStart(int a, int b)
{
    SoundMessage* m = Registered<SoundMessage>();
    return m && m->QueuePair(a, b);
}

bool Manager::SendCrowdReaction(int sound, int value)
{
    SoundMessage* m = Registered<SoundMessage>();
    return m && m->QueueSlotUpdate(sound, value, 6);
}

bool Manager::SendSoundUpdate(int id, int value)
{
    SoundMessage* m = Registered<SoundMessage>();
    return m && m->QueueSlotUpdate(id, value, 26);
}

void Manager::NotifyGameStateChange(std::uint32_t bits)
{
    if (!IsServing()) return;
    if (StateChangeMessage* m = Registered<StateChangeMessage>()) m->SetState(bits);
}

// The state a client should move to, with 0 meaning nothing to do: no message received yet, this
// console serves, or the target is already current. With current 4, a target of 8 gives 8 and a
// target of 4 gives 0.
std::uint32_t Manager::GetStateRequest(std::uint32_t current) const
{
    const StateChangeMessage* m = Registered<StateChangeMessage>();
    if (!m || !m->m_Received || IsServing()) return 0;
    return m->m_Target != current ? m->m_Target : 0;
}

Vec4 Manager::GetAirLaunchPosition() const
{
    const AirLaunchMessage* m = Registered<AirLaunchMessage>();
    return m ? Vec4{m->m_X, 0.0f, m->m_Z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Runs the meter once a frame in one of three ways: with the panel down it only stops the sync,
// with the taker played on this console the pad drives the meter, and otherwise the meter follows
// the value held by the message.
void UpdatePenaltyControl(float frameSeconds)
{
    PenaltyControl* control = GetPenaltyControl();
    Manager* game = Manager::GetInstance();
    if (!control || !game) return;
    if (!game->m_PenaltyPanelShown) {
        game->SetPenaltySyncActive(0);
        return;
    }
    const int taker = game->GetSetPieceTakerIndex();
    // Without a taker message the index is 255, which fails the bound and leads to the branch that
    // follows the message.
    const int slot = taker < 52 ? game->GetEntityGameSlot(taker) : -1;
    if (slot >= 0 && ControllerServer::IsSlotPlayedHere(slot)) {
        // The slot's record of this frame holds its pad's buttons.
        const LocalSlotEntry* entry = ControllerServer::FindLocalSlot(slot);
        // Without a record or a port there is no button to read, so the meter and the sync flag
        // keep last frame's state.
        if (!entry || entry->m_Port == LocalSlotEntry::kNoPort) return;
        const bool stop = (entry->m_Current.Buttons() & control->m_ButtonB) != 0;
        const float meter = control->UpdateMeter(frameSeconds, true, stop, 0.0f);
        game->SetPenaltySyncActive(1);
        game->ResetPenaltyMeter(meter);
        return;
    }
    // The held value goes into UpdateMeter and the result is written back, so the next frame
    // continues from it unless a new message arrives in between.
    game->SetPenaltyMeter(control->UpdateMeter(frameSeconds, false, false, game->GetPenaltyMeter()));
}

}  // namespace NetworkGame
