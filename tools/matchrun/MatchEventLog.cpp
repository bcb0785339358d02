#include "MatchEventLog.h"

#include "app/MatchLog.h"
#include "foundation/StorableHandlerMaker.h"
#include "gamedata/MatchAdmin.h"
#include "gamedata/records/PlayerMatchStats.h"
#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "match/CharacterBallBody.h"
#include "matchai/onball/CollisionResponse.h"
#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "match/MatchEventRecords.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaControl.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PaShot.h"
#include "matchai/onball/PaTackle.h"
#include "matchai/onball/TackleHooks.h"
#include "matchai/onball/PaSpecialPass.h"
#include "matchai/onball/ShotOutcomeRecord.h"

#include <cmath>
#include <cstdio>

namespace {

AiPlayer* FindPlayer(int team, int id)
{
    const AiGame* game = gAiGame;
    const AiTeam* side = game != nullptr && team >= 0 && team <= 1 ? game->teams[team] : nullptr;
    if (side == nullptr) {
        return nullptr;
    }
    for (AiPlayer* p : side->players) {
        if (p != nullptr && p->GetDatabaseId() == id) {
            return p;
        }
    }
    return nullptr;
}

int TeamOf(const AiPlayer* p) { return p != nullptr && p->team != nullptr ? p->team->index : -1; }

int Percent(long part, long whole) { return whole > 0 ? int((part * 100 + whole / 2) / whole) : 0; }

}  // namespace

MatchEventLog::~MatchEventLog() { Unsubscribe(); }

void MatchEventLog::Unsubscribe()
{
    if (m_Subscribed) {
        HandlerList::Remove(gEventManager.m_BallControlEvents, m_ControlHandler);
        HandlerList::Remove(gEventManager.m_ShotResultEvents, m_ShotHandler);
        HandlerList::Remove(gEventManager.m_ShotEvents, m_StrikeHandler);
        HandlerList::Remove(gEventManager.m_SkillMoveEvents, m_SkillHandler);
        if (ms_Listening == this) {
            TackleHooks::InstallOutcomeListener(nullptr);
            ms_Listening = nullptr;
        }
        m_Subscribed = false;
    }
}

MatchEventLog* MatchEventLog::ms_Listening = nullptr;

void MatchEventLog::OnTackleOutcome(const PaTackle* tackle)
{
    MatchEventLog* self = ms_Listening;
    const AiPlayer* p = tackle != nullptr ? tackle->GetPlayer() : nullptr;
    const PaTackle::Outcome o = tackle != nullptr ? tackle->GetOutcome() : PaTackle::kAbandoned;
    if (self == nullptr || self->m_Log == nullptr || p == nullptr || o == PaTackle::kAbandoned) {
        return;
    }
    const int team = TeamOf(p);
    TeamTally& tally = self->m_Teams[team & 1];
    ++tally.tackles;
    tally.tacklesWon += o == PaTackle::kClean ? 1 : 0;
    tally.fouls += o == PaTackle::kFoul ? 1 : 0;
    tally.injuries += tackle->injured ? 1 : 0;
    const char* reaction = tackle->reactionClass == AiClassId::PAFOULED        ? "fouled"
                           : tackle->reactionClass == AiClassId::PAREACTTACKLED ? "react"
                           : tackle->reactionClass == AiClassId::PARIDETACKLED  ? "ride"
                                                                                : "none";
    char injury[64] = "none";
    if (tackle->injuryRolled) {
        std::snprintf(injury, sizeof injury, "%s (roll %.2f %s %.2f)", tackle->injured ? "yes" : "no",
                      double(tackle->injuryRoll), tackle->injured ? "under" : "over", double(tackle->injuryChance));
    }
    const Vec4 at = tackle->contact ? tackle->contactPosition : p->position;
    self->WatchRepeatedTackle(team, p->GetDatabaseId(), tackle->target != nullptr ? tackle->target->GetDatabaseId() : -1);
    self->m_Log->Write("TACKLE", "team %d player %d kind %s on %d at %.1f,%.1f %s reaction %s injury %s", team,
                       p->GetDatabaseId(), PaTackle::KindName(tackle->GetKindIndex()),
                       tackle->target != nullptr ? tackle->target->GetDatabaseId() : -1, double(at.x), double(at.z),
                       PaTackle::OutcomeName(o), reaction, injury);
}

void MatchEventLog::OnMatchBuilt(MatchLog& log)
{
    m_Log = &log;
    m_Crowd.OnMatchBuilt(log);
    if (!m_Subscribed) {
        StorableHandlerMaker::ConstructHandlerImpl(m_ControlHandler, this, &MatchEventLog::OnBallControl);
        StorableHandlerMaker::ConstructHandlerImpl(m_ShotHandler, this, &MatchEventLog::OnShotResult);
        StorableHandlerMaker::ConstructHandlerImpl(m_StrikeHandler, this, &MatchEventLog::OnShot);
        StorableHandlerMaker::ConstructHandlerImpl(m_SkillHandler, this, &MatchEventLog::OnSkillMove);
        HandlerList::Add(gEventManager.m_BallControlEvents, m_ControlHandler);
        HandlerList::Add(gEventManager.m_ShotResultEvents, m_ShotHandler);
        HandlerList::Add(gEventManager.m_ShotEvents, m_StrikeHandler);
        HandlerList::Add(gEventManager.m_SkillMoveEvents, m_SkillHandler);
        ms_Listening = this;
        TackleHooks::InstallOutcomeListener(&MatchEventLog::OnTackleOutcome);
        m_Subscribed = true;
    }
}

void MatchEventLog::OnBallControl(const void* event)
{
    const auto* e = static_cast<const BallControlEventRecord*>(event);
    if (e == nullptr || m_Log == nullptr) {
        return;
    }
    const AiPlayer* player = FindPlayer(e->side, e->player);
    const float x = player != nullptr ? player->position.x : 0.0f;
    const float z = player != nullptr ? player->position.z : 0.0f;
    const AiPlayerAction* action = player != nullptr ? player->action : nullptr;
    const PaControl* control = IsA(action, PaControl::kClassId) != 0 ? static_cast<const PaControl*>(action) : nullptr;
    // A possessor's own touch: a control begun while he had the ball.
    const bool dribble = control != nullptr && (control->oneTimeFlags & PaOneTime::kNotPossessor) == 0;
    TeamTally& tally = m_Teams[e->side & 1];
    if (dribble) {
        ++tally.dribbles;
        m_Log->Write("DRIBBLE", "team %d player %d at %.1f,%.1f", e->side, e->player, double(x), double(z));
        return;
    }
    ++tally.controls;
    m_Log->Write("CONTROL", "team %d player %d at %.1f,%.1f quality %d type %d", e->side, e->player, double(x),
                 double(z), e->code, e->kind);
    SettlePass(e->side, e->player);
    if (m_ChaseFrame >= 0) {
        m_Log->Write("CHASE", "won by team %d player %d at %.1f,%.1f after %.2f s", e->side, e->player,
                     double(x), double(z), double(m_Log->m_Frame - m_ChaseFrame) * double(AiFrameTime()));
        m_ChaseFrame = -1;
    }
}

void MatchEventLog::OnShot(const void* event)
{
    const auto* e = static_cast<const PaShot::ShotEvent*>(event);
    if (e == nullptr || e->team < 0 || e->team > 1) {
        return;
    }
    if (m_ShotTeam >= 0) {
        EndShot("open", false);
    }
    m_ShotTeam = e->team;
    m_ShotPlayer = e->shooterId;
    m_ShotSpeed = e->speed;
    m_ShotX = e->contactPoint.x;
    m_ShotZ = e->contactPoint.z;
}

void MatchEventLog::OnShotResult(const void* event)
{
    const auto* e = static_cast<const ShotOutcomeRecord*>(event);
    if (e == nullptr) {
        return;
    }
    const bool goal = e->code == ShotOutcomeRecord::kGoldenGoal || e->code == ShotOutcomeRecord::kSilverGoal ||
                      e->code == ShotOutcomeRecord::kGoal;
    if (m_ShotTeam < 0 && goal && e->repeated == 0 && (e->team == 0 || e->team == 1)) {
        // A goal no shot struck (off a body, a header, a cross gone in) is
        // a shot on target too.
        const AiPlayer* scorer = FindPlayer(e->team, e->shooterId);
        m_ShotTeam = e->team;
        m_ShotPlayer = e->shooterId;
        m_ShotSpeed = 0.0f;
        m_ShotX = scorer != nullptr ? scorer->position.x : 0.0f;
        m_ShotZ = scorer != nullptr ? scorer->position.z : 0.0f;
    }
    if (m_ShotTeam < 0) {
        return;
    }
    switch (e->code) {
    case ShotOutcomeRecord::kMiss: EndShot("wide", false); break;
    case ShotOutcomeRecord::kKeeperTouch: EndShot("saved", true); break;
    case ShotOutcomeRecord::kOtherTouch:
    case ShotOutcomeRecord::kMarkedFreeKickTouch: EndShot("blocked", false); break;
    case ShotOutcomeRecord::kWoodwork: EndShot("woodwork", false); break;
    case ShotOutcomeRecord::kOwnGoal: EndShot("owngoal", false); break;
    default: EndShot("goal", true); break;
    }
}

void MatchEventLog::OnSkillMove(const void* event)
{
    const auto* e = static_cast<const SkillMoveEvent*>(event);
    if (e == nullptr || m_Log == nullptr) {
        return;
    }
    const AiPlayer* player = FindPlayer(e->team, e->playerId);
    const float x = player != nullptr ? player->position.x : 0.0f;
    const float z = player != nullptr ? player->position.z : 0.0f;
    m_Log->Write("SKILL", "team %d player %d at %.1f,%.1f move %d", e->team, e->playerId, double(x), double(z),
                 e->moveCode);
}

void MatchEventLog::EndShot(const char* outcome, bool onTarget)
{
    if (m_ShotTeam < 0 || m_Log == nullptr) {
        return;
    }
    TeamTally& tally = m_Teams[m_ShotTeam];
    ++tally.shots;
    tally.onTarget += onTarget ? 1 : 0;
    m_Log->Write("SHOT", "team %d player %d at %.1f,%.1f speed %.1f outcome %s", m_ShotTeam, m_ShotPlayer,
                 double(m_ShotX), double(m_ShotZ), double(m_ShotSpeed), outcome);
    m_ShotTeam = m_ShotPlayer = -1;
}

void MatchEventLog::SettlePass(int team, int playerId)
{
    // The passer's own touch settles nothing: the pass is still on its way.
    if (m_PassTeam < 0 || (team == m_PassTeam && playerId == m_PassPlayer)) {
        return;
    }
    if (team == m_PassTeam) {
        ++m_Teams[m_PassTeam].completed;
    }
    m_PassTeam = m_PassPlayer = -1;
}

void MatchEventLog::ReadNewTouch()
{
    const AiGame* game = gAiGame;
    const AiBall* ball = game != nullptr ? game->ball : nullptr;
    if (ball == nullptr) {
        return;
    }
    ReadNewLaunch(*game);
    const AiPlayerAction* touch = game->GetBallNewestTouch();
    if (touch == nullptr || (touch == m_SeenTouch && ball->touchTime == m_SeenTouchTime)) {
        return;
    }
    m_SeenTouch = touch;
    m_SeenTouchTime = ball->touchTime;
    const AiPlayer* player = touch->GetPlayer();
    const int team = TeamOf(player);
    if (team < 0) {
        return;
    }
    const int id = player->GetDatabaseId();
    const Vec4 at = ball->GetPosition();
    // Any player's touch ends a pass on its way: a team-mate's (a control,
    // or a pass or shot first time) completes it.
    if (IsA(touch, AiClassId::PAPASS) == 0) {
        SettlePass(team, id);
    }
    ReadBodyTouch(touch, team, id, at);
}

void MatchEventLog::ReadNewLaunch(const AiGame& game)
{
    if (m_CountedLaunches < 0 || m_CountedLaunches > PaPass::ms_Launches) {
        m_CountedLaunches = PaPass::ms_Launches;
    }
    if (m_CountedLaunches == PaPass::ms_Launches) {
        return;
    }
    m_CountedLaunches = PaPass::ms_Launches;
    // The pass launched: the newest among the ball's latest touches (a body
    // the ball met in the same frame may stand before it).
    const AiPlayerAction* pass = nullptr;
    for (int i = 0; i < 3 && pass == nullptr; ++i) {
        const AiPlayerAction* t = game.GetBallTouchAt(i);
        if (IsA(t, AiClassId::PAPASS) != 0) pass = t;
    }
    const AiPlayer* player = pass != nullptr ? pass->GetPlayer() : nullptr;
    const int team = TeamOf(player);
    if (team < 0) {
        return;
    }
    const int id = player->GetDatabaseId();
    SettlePass(team, id);
    const Vec4 at = static_cast<const PaOneTime*>(pass)->contactPoint;
    if (IsA(pass, AiClassId::PACROSS) != 0) {
        const auto* cross = static_cast<const PaOneTime*>(pass);
        ++m_Teams[team].crosses;
        m_Log->Write("CROSS", "team %d player %d at %.1f,%.1f to %.1f,%.1f", team, id, double(at.x), double(at.z),
                     double(cross->launchTarget.x), double(cross->launchTarget.z));
    } else {
        // The match log writes the pass itself; the tally waits for the
        // next player's touch.
        ++m_Teams[team].passes;
        m_PassTeam = team;
        m_PassPlayer = id;
    }
}

namespace {
// Body contacts of one player closer together than this (a few frames) are
// the ball resting or rolling against him.
constexpr float kOneContactGap = 0.1f;
}  // namespace

void MatchEventLog::ReadBodyTouch(const AiPlayerAction* touch, int team, int id, const Vec4& at)
{
    // A ball that met the body: by the contact type of the part it met.
    const char* header = nullptr;
    if (IsA(touch, AiClassId::PABALLCOLLISION) != 0) {
        const int code = static_cast<const PaBallCollision*>(touch)->contactCode;
        const float now = AiNow();
        const bool sameContact =
            id == m_BodyTouchPlayer && code == m_BodyTouchCode && now - m_BodyTouchTime < kOneContactGap;
        m_BodyTouchPlayer = id;
        m_BodyTouchCode = code;
        m_BodyTouchTime = now;
        if (sameContact) {
            return;
        }
        if (code == AiCharacter::ContactCodeOf(CharacterBallBody::kHead)) {
            header = "off the head";
        } else if (code == AiCharacter::ContactCodeOf(CharacterBallBody::kUpperArm)) {
            // The referee's judgement follows: a FOUL line when he gives it.
            ++m_Teams[team].handballs;
            m_Log->Write("HANDBALL", "team %d player %d at %.1f,%.1f height %.2f", team, id, double(at.x),
                         double(at.z), double(at.y));
        }
    } else if (IsA(touch, AiClassId::PAPASS) != 0 || IsA(touch, AiClassId::PASHOT) != 0) {
        // A pass or shot of the head's kick kinds (a diving header's too).
        const int kind = static_cast<const PaOneTime*>(touch)->kickKind;
        if (kind == 0 || kind == 5) {
            header = IsA(touch, AiClassId::PASHOT) != 0 ? "shot" : "pass";
        }
    }
    if (header != nullptr) {
        ++m_Teams[team].headers;
        m_Log->Write("HEADER", "team %d player %d at %.1f,%.1f height %.2f %s", team, id, double(at.x), double(at.z),
                     double(at.y), header);
    }
}

void MatchEventLog::ReadNewDive()
{
    for (const AiTeam* team : gAiGame->teams) {
        if (team == nullptr) {
            continue;
        }
        for (const AiPlayer* p : team->players) {
            const AiPlayerAction* dive = p != nullptr ? p->action : nullptr;
            if (IsA(dive, AiClassId::PADELIBERATEDIVE) == 0 || (dive == m_SeenDive && dive->startTime == m_SeenDiveTime)) {
                continue;
            }
            m_SeenDive = dive;
            m_SeenDiveTime = dive->startTime;
            m_Log->Write("DIVE", "team %d player %d at %.1f,%.1f", team->index, p->GetDatabaseId(), double(p->position.x),
                         double(p->position.z));
        }
    }
}

void MatchEventLog::OnFrame(MatchLog& log)
{
    m_Log = &log;
    m_Crowd.OnFrame(log);
    const AiGame* game = gAiGame;
    if (game == nullptr || game->ball == nullptr) {
        return;
    }
    ReadNewTouch();
    ReadNewDive();
    const bool normalPlay = game->GetGameStateId() == AiClassId::GSNORMALPLAY;
    // The chase of a loose ball: from its start to the control that ends it.
    const BallChase* chase = BallChase::Instance();
    const bool chasing = normalPlay && chase != nullptr && (chase->stateFlags & BallChase::kRunning) != 0 &&
                         chase->chaserCount > 0 && game->GetBallPossessor() == nullptr;
    if (chasing && m_ChaseFrame < 0) {
        m_ChaseFrame = log.m_Frame;
    } else if (!normalPlay) {
        m_ChaseFrame = -1;
    }
    const int possession = game->lastPossessionTeam;
    if (normalPlay && possession >= 0 && possession <= 1) {
        ++m_Teams[possession].possessionFrames;
        if (possession != m_PossessionTeam) {
            const AiPlayer* holder = game->GetBallPossessor();
            const Vec4 at = holder != nullptr ? holder->position : game->GetBallPosition();
            log.Write("POSSESSION", "team %d player %d at %.1f,%.1f", possession,
                      holder != nullptr ? holder->GetDatabaseId() : -1, double(at.x), double(at.z));
        }
    }
    m_PossessionTeam = possession;
    // The ball goes out in play (this frame or as play stops for it); once
    // out it stays out until play resumes: a ball in a keeper's hands at
    // his line in a stoppage crosses the line back and forth, which is no
    // new OUT.
    const bool out = game->IsBallOutOfPlay() != 0;
    if (out && !m_WasOut && (normalPlay || m_WasNormalPlay)) {
        const Vec4 at = game->GetBallPosition();
        // "held": the ball went out in a player's hands (a keeper who
        // carried it over his line).
        log.Write("OUT", "team %d at %.1f,%.1f%s", TeamOf(game->ball->lastToucher), double(at.x), double(at.z),
                  game->ball->state == AiBall::kHeld ? " held" : "");
        m_ChaseFrame = -1;
    }
    m_WasOut = out || (m_WasOut && !normalPlay);
    m_WasNormalPlay = normalPlay;
    WatchForStalls(normalPlay);
}

void MatchEventLog::WatchForStalls(bool normalPlay)
{
    const AiBall* ball = gAiGame->ball;
    // A restart is taken within seconds (a free kick's wall and a
    // penalty's run-up take longer); a minute is a taker who never takes it.
    const int state = gAiGame->GetGameStateId();
    const bool restart = state == AiClassId::GSTHROWIN || state == AiClassId::GSCORNER ||
                         state == AiClassId::GSFREEKICK || state == AiClassId::GSGOALKICK ||
                         state == AiClassId::GSPENALTY;
    if (!restart || state != m_RestartState) {
        m_RestartState = state;
        m_RestartFrames = 0;
        m_RestartLogged = false;
    } else if (++m_RestartFrames >= 60L * FramesPerSecond && !m_RestartLogged) {
        m_RestartLogged = true;
        ++m_Stalls;
        m_Log->Write("STALL", "restart %s not taken for %.0f s", MatchLog::TagOf(state),
                     double(m_RestartFrames) / FramesPerSecond);
    }
    // A run of tackles ends when the ball changes hands or another player
    // touches it.
    const AiPlayer* toucher = ball->lastToucher;
    const int toucherId = toucher != nullptr ? toucher->GetDatabaseId() : -1;
    if (!normalPlay || ball->possessor != m_TackledHolder ||
        (toucherId != m_Tackler && toucherId != m_TackleCarrier)) {
        m_TackleRun = 0;
        m_TackledHolder = ball->possessor;
    }
    // A possessor in open play keeps the ball moving sooner or later; one
    // who stands on it (or has walked away from it) for 10 s is play
    // stuck: nobody chases a possessed ball. A keeper's held ball is not.
    const Vec4 at = ball->GetPosition();
    const bool heldStill = normalPlay && ball->state == AiBall::kLoose && ball->possessor != nullptr &&
                           std::hypot(at.x - m_HeldStillAt.x, at.z - m_HeldStillAt.z) < 0.5f;
    if (!heldStill) {
        m_HeldStillFrames = 0;
        m_HeldStillLogged = false;
        m_HeldStillAt = at;
    } else if (++m_HeldStillFrames >= 10L * FramesPerSecond && !m_HeldStillLogged) {
        m_HeldStillLogged = true;
        ++m_Stalls;
        const AiPlayer* holder = ball->possessor;
        m_Log->Write("STALL", "ball still at team %d player %d for %.0f s at %.1f,%.1f", TeamOf(holder),
                     holder->GetDatabaseId(), double(m_HeldStillFrames) / FramesPerSecond, double(at.x), double(at.z));
    }
    // Lying: loose in play and at walking pace at most, or not moving at
    // all whatever speed its flight says it has (a ball hung in the air
    // against a player); a long pass still running is not a stall.
    const bool moved = std::hypot(at.x - m_StillLastAt.x, at.z - m_StillLastAt.z) > 1e-4f ||
                       std::fabs(at.y - m_StillLastAt.y) > 1e-4f;
    m_StillLastAt = at;
    const bool lying = normalPlay && ball->state == AiBall::kLoose && ball->possessor == nullptr &&
                       gAiGame->IsBallOutOfPlay() == 0 &&
                       (std::hypot(ball->GetVelocity().x, ball->GetVelocity().z) < 2.0f || !moved);
    // A touch that leaves the ball where it is (struck on the spot every
    // frame) does not count as play going on.
    if (!lying || (ball->touchTime != m_StillTouchTime && moved)) {
        m_StillFrames = 0;
        m_StillLogged = false;
        m_StillTouchTime = ball->touchTime;
        return;
    }
    const long stillFrames = 10L * FramesPerSecond;
    if (++m_StillFrames >= stillFrames && !m_StillLogged) {
        m_StillLogged = true;
        ++m_Stalls;
        m_Log->Write("STALL", "ball untouched for %.0f s at %.1f,%.1f", double(m_StillFrames) / FramesPerSecond,
                     double(at.x), double(at.z));
    }
}

void MatchEventLog::WatchRepeatedTackle(int team, int tackler, int carrier)
{
    if (team == m_TackleTeam && tackler == m_Tackler && carrier == m_TackleCarrier) {
        ++m_TackleRun;
    } else {
        m_TackleTeam = team;
        m_Tackler = tackler;
        m_TackleCarrier = carrier;
        m_TackleRun = 1;
    }
    // A defender may go in twice or three times on a carrier shielding the
    // ball; more with the ball never moving is play stuck in a loop.
    constexpr int kRepeats = 6;
    if (m_TackleRun == kRepeats) {
        ++m_Stalls;
        m_Log->Write("STALL", "tackles %d by team %d player %d on %d", m_TackleRun, team, tackler, carrier);
    }
}

void MatchEventLog::OnMatchEnd(MatchLog& log)
{
    m_Log = &log;
    m_Crowd.OnMatchEnd(log);
    if (m_ShotTeam >= 0) {
        EndShot("open", false);
    }
    const long possession = m_Teams[0].possessionFrames + m_Teams[1].possessionFrames;
    const int goals[2] = {int(gMatchAdmin.m_HomeGoals), int(gMatchAdmin.m_AwayGoals)};
    for (int t = 0; t < 2; ++t) {
        const TeamTally& s = m_Teams[t];
        log.Write("SUMMARY",
                  "team %d passes %d completed %d completion %d%% shots %d ontarget %d crosses %d dribbles %d "
                  "possession %d%% goals %d tackles %d won %d fouls %d injuries %d",
                  t, s.passes, s.completed, Percent(s.completed, s.passes), s.shots, s.onTarget, s.crosses, s.dribbles,
                  Percent(s.possessionFrames, possession), goals[t], s.tackles, s.tacklesWon, s.fouls, s.injuries);
    }
    // What the match's own statistics recorded in the players' match
    // records (the figures the post-match screens and the form read).
    for (int t = 0; t < 2; ++t) {
        using Stat = PlayerMatchStats;
        const auto sum = [&](int type) { return int(gMatchAdmin.SumStat(t, type)); };
        const int good = sum(Stat::STAT_GOOD_PASSES), crosses = sum(Stat::STAT_GOOD_CROSSES);
        const int on = sum(Stat::STAT_SHOTS_ON_TARGET), dribbles = sum(Stat::STAT_GOOD_DRIBBLES);
        log.Write("RECORDS",
                  "team %d passes %d completed %d crosses %d completed %d shots %d ontarget %d dribbles %d beat %d "
                  "tackles won %d lost %d fouls %d offsides %d",
                  t, good + sum(Stat::STAT_BAD_PASSES), good, crosses + sum(Stat::STAT_BAD_CROSSES), crosses,
                  on + sum(Stat::STAT_SHOTS_OFF_TARGET), on, dribbles, sum(Stat::STAT_BAD_DRIBBLES),
                  sum(Stat::STAT_TACKLES_WON), sum(Stat::STAT_TACKLES_LOST), sum(Stat::STAT_FOULS),
                  sum(Stat::STAT_OFFSIDES));
    }
    // The match's own summary is printed unbuffered after this.
    if (std::FILE* out = MatchLog::GetOutput()) {
        std::fflush(out);
    }
    Unsubscribe();
    m_Log = nullptr;
}
