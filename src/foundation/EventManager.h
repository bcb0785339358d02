// The program-wide event manager: one handler list per kind of match or
// program event. Subscribers add delegates to a list (HandlerList::Add);
// the sender builds its record and calls HandlerList::Send on the list.
#pragma once

#include "foundation/HandlerList.h"

class EventManager {
public:
    constexpr EventManager() = default;

    HandlerList m_BallControlEvents;  // BallControlEventRecord (match/MatchEventRecords.h)
    HandlerList m_KickEvents;         // PlayEventRecord (match/MatchEventRecords.h): the play list
    HandlerList m_StatsKickEvents;    // StatsKickEvent (match/MatchFlowEvents.h): the statistics' kick list
    HandlerList m_TackleEvents;       // {kind, first player id, team, grade 1-4, second player id}
    HandlerList m_SkillMoveEvents;    // SkillMoveEvent (matchai/onball/PaSpecialPass.h): a trick played
    HandlerList m_InjuryEvents;       // {player id, team, injured flag}
    HandlerList m_PlayerStateEvents;  // {player id, team, state}
    HandlerList m_SideEvents;         // {kind, team}
    HandlerList m_StopEvents;         // one word
    HandlerList m_BallEvents;         // BallEventRecord (match/MatchEventRecords.h): what the ball hit
    HandlerList m_ProgramEvents;      // {kind, ...}; kind 14 ends a match
    HandlerList m_GameStateChangeEvents;  // {previous state id, new state id}
    HandlerList m_BallReceivedEvents;     // BallReceivedEvent (match/AiPlayer.h)
    HandlerList m_IncidentEvents;     // IncidentReport (match/AiIncident.h): an incident judged
    HandlerList m_PeriodEvents;       // MatchPhaseEvent (match/MatchFlowEvents.h): one word, the phase
    HandlerList m_ShotResultEvents;   // ShotOutcomeRecord (matchai/onball/ShotOutcomeRecord.h)
    HandlerList m_LobbyEvents;        // {kind, lobby event}, posted by the lobby's event service
    HandlerList m_PresentationEvents;  // PresentationEvent (match/MatchFlowEvents.h)
    HandlerList m_BallPlayedEvents;    // BallPlayedEvent (match/MatchFlowEvents.h): the pass list
    HandlerList m_SubstitutionEvents;  // SubstitutionEvent (match/MatchFlowEvents.h)
    HandlerList m_MatchStateEvents;    // MatchStateEvent (match/MatchFlowEvents.h)
    HandlerList m_PenaltyMeterEvents;  // PenaltyMeterEvent (match/MatchFlowEvents.h)
    HandlerList m_KickOffEvents;       // no record: a kick-off or a shoot-out kick is taken
    HandlerList m_LeadFootEvents;      // LeadFootEvent (anim/ServerSidePlan.h): a direct start's lead foot
    HandlerList m_ShootoutEvents;      // ShootoutKickEvent (match/MatchFlowEvents.h): a shoot-out kick judged
    HandlerList m_RestartKickEvents;   // RestartKickEvent (match/MatchFlowEvents.h): a free kick or penalty
    HandlerList m_ShotEvents;          // PaShot::ShotEvent (matchai/onball/PaShot.h): a shot is struck
    HandlerList m_KeeperSaveEvents;    // KeeperSaveEvent (match/MatchFlowEvents.h): a shot saved
    HandlerList m_CutsceneEvents;      // CutsceneEvent (match/MatchFlowEvents.h): a cutscene moment
    HandlerList m_PeriodSoundEvents;   // PeriodSoundEvent (match/MatchFlowEvents.h): the sound's period event
    HandlerList m_WhistleEvents;       // WhistleEvent (match/MatchFlowEvents.h): the referee's whistle heard
    HandlerList m_RestartTakenEvents;  // RestartTakenEvent (match/MatchFlowEvents.h): a restart taken
    HandlerList m_NetworkSoundEvents;  // NetworkSoundEvent (match/MatchFlowEvents.h): the server's crowd sound
    HandlerList m_CameraChangeEvents;  // one 32-bit word: 1 when the camera state entered shows no camera, else 0
    HandlerList m_ShotPowerEvents;     // PowerMeterEvent (match/MatchFlowEvents.h): a human's shot charge
    HandlerList m_PassPowerEvents;     // PowerMeterEvent (match/MatchFlowEvents.h): a human's pass charge
    HandlerList m_NetworkStatusEvents;  // NetworkStatusEvent (match/MatchFlowEvents.h): link and voice status
    HandlerList m_HandChangeEvents;    // {hand code 0 left or 1 right, a word, the person model}: the linesmen's flags
    HandlerList m_ReplayEvents;        // one 32-bit word: 0 when a replay starts
    // The two match event lists that the instant and automatic replays hear.
    HandlerList m_MatchEvents[2];
};

// Constant-initialised (nothing runs before main for it) and never destroyed:
// its lists outlive every subscriber, as on the console, where no static
// destructor runs.
extern EventManager& gEventManager;
