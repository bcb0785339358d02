/*
 * Follows one pass of a team from its start until it is completed or dropped. StartPass stores the
 * passer, the receiver and the time. Each touch then goes through OnTouch, which swallows the
 * passer's own kick, moves the state on when the receiver takes the ball, and calls Clear when the
 * touch does not fit the pass. Clear winds down the players' behaviours and may hand a pad to the
 * receiver. A passKind of -1 marks the idle tracker, and receiverReady carries a note from Qualify
 * to the next OnTouch.
 */
#include "matchai/onball/TeamPassTracker.h"

#include "match/AiBall.h"
#include "match/AiClassRegistry.h"
#include "match/AiGame.h"
#include "match/AiHeap.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/PaPass.h"
#include "matchai/onball/PrPossessor.h"
#include "matchai/onball/PrReceiver.h"

// Because this operator is noexcept, a new expression yields null when it returns null, without
// running the constructor.
void* TeamPassTracker::operator new(std::size_t bytes) noexcept { return AiAlloc(bytes); }
void TeamPassTracker::operator delete(void* block) noexcept { AiFree(block); }

namespace {

// The pass the player's current behaviour is, null when it is none.
PaPass* CurrentPass(const AiPlayer* player)
{
    AiCharacterBehaviour* active = player != nullptr ? player->GetActiveBehaviour() : nullptr;
    return IsA(active, AiClassId::PAPASS) != 0 ? static_cast<PaPass*>(active) : nullptr;
}

int CountPads(const AiTeam* team) { return team != nullptr ? static_cast<int>(team->pads.size()) : 0; }

}  // namespace

// Besides answering, this sets receiverReady, which OnTouch reads as "one more touch by the passer
// is still to come". When another player has the ball it returns early and leaves the flag as it
// was.
bool TeamPassTracker::Qualify(AiPlayer* player)
{
    AiGame* game = gAiGame;
    if (game != nullptr && game->ball != nullptr) {
        const AiBall* ball = game->ball;
        const AiPlayer* holder =
            ball->state == AiBall::kHeld && ball->flightOwner != nullptr ? ball->flightOwner : ball->possessor;
        if (holder != nullptr && holder != player) {
            return false;
        }
    }
    receiverReady = 0;
    AiCharacterBehaviour* active = player->GetActiveBehaviour();
    if (PaPass* pass = CurrentPass(player)) {
        // Before the kick the passer's own touch is still ahead, so it must be announced; after
        // the kick the flag stays 0.
        if (!pass->HasKicked()) {
            receiverReady = 1;
        }
        return true;
    }
    if (IsA(active, AiClassId::PACONTROL) != 0 || IsA(active, AiClassId::PRRECEIVER) != 0) {
        receiverReady = 1;
        return true;
    }
    return false;
}

bool TeamPassTracker::ShouldTrack(AiPlayer* from, AiPlayer* to)
{
    if (CountPads(team) >= 2 || from == nullptr || to == nullptr || blocked != 0) {
        return false;
    }
    if (team != nullptr) {
        const AiTeamRole* role = team->GetNewestTeamRole();
        if (IsA(role, AiClassId::TRKICKOFF) != 0 || IsA(role, AiClassId::TRSETPIECE) != 0) {
            return false;
        }
    }
    if (to->pad != nullptr) {
        return false;
    }
    // Qualify comes last because it writes receiverReady: a pass refused by an earlier test leaves
    // the flag alone.
    return Qualify(from);
}

bool TeamPassTracker::StartPass(int kind, AiPlayer* from, AiPlayer* to)
{
    const float now = AiNow();
    // Starts at 10, 13 and 17 seconds count 1, 2 and 3, so the third call returns false. A gap
    // above the window, or the initial start time of -1, begins again at 1.
    consecutivePasses = passStartTime >= 0.0f && now - passStartTime <= kQuickPassWindow
                            ? static_cast<std::int8_t>(consecutivePasses + 1)
                            : std::int8_t(1);
    if (from != nullptr) {
        // Called only to set receiverReady for the coming kick; the answer is not needed.
        Qualify(from);
    }
    previousStartTime = passStartTime;
    receiver = to;
    passer = from;
    passKind = kind;
    returnRequested = 0;
    passStartTime = now;
    state = kInFlight;
    spareWord = 0;
    return consecutivePasses <= 2;
}

void TeamPassTracker::OnTouch(AiPlayer* player)
{
    blocked = 0;
    if (passKind != 0 && passKind != 1) {
        return;
    }
    const AiGame* game = gAiGame;
    const bool held = game != nullptr && game->ball != nullptr && game->ball->state == AiBall::kHeld;
    // A held ball or a touch by a third player ends the pass.
    if (held || passer == nullptr || receiver == nullptr || (player != passer && player != receiver)) {
        Clear(0);
        return;
    }
    if (player == passer) {
        // The first expected touch is the kick itself and only uses up the flag.
        if (receiverReady != 0) {
            receiverReady = 0;
        } else if (state == kReceiverTouched) {
            // The ball has come back to the passer. The fields are reset here without Clear, so no
            // pad moves, the quick-pass count stays, and the window runs from this touch.
            passKind = -1;
            returnRequested = 0;
            state = kCompleted;
            passer = nullptr;
            receiver = nullptr;
            passStartTime = AiNow();
        } else {
            Clear(0);
        }
        return;
    }
    // After his first touch the receiver keeps the tracking alive only while he is playing a pass
    // himself.
    if (state == kInFlight || CurrentPass(player) != nullptr) {
        state = kReceiverTouched;
    } else {
        Clear(0);
    }
}

int TeamPassTracker::Clear(int noHandOver)
{
    // A second call does nothing, so the count and start time are not rolled back twice.
    if (passKind == -1) {
        return -1;
    }
    if (PaPass* pass = CurrentPass(passer); pass != nullptr && IsA(pass, AiClassId::PAGROUNDPASS) != 0) {
        if (pass->HasKicked()) {
            pass->flags &= ~AiCharacterBehaviour::kStickMovement;
            pass->End();
        } else {
            pass->Abort();
        }
    }
    if (receiver != nullptr && IsA(receiver->role, AiClassId::PRPOSSESSOR) != 0) {
        static_cast<PrPossessor*>(receiver->role)->ClearTrackedReceiver();
    }
    // A receiver taking part in the ball chase keeps his role untouched.
    if (receiver != nullptr && IsA(receiver->role, AiClassId::PRRECEIVER) != 0 &&
        BallChase::IsParticipant(receiver) == 0) {
        receiver->role->flags &= ~AiCharacterBehaviour::kStickMovement;
        receiver->RefreshRole();
    }
    if (noHandOver == 0 && receiver != nullptr && team != nullptr && team->HasPads() != 0) {
        const AiGame* game = gAiGame;
        const bool possesses = game != nullptr && game->GetBallPossessor() == receiver;
        const bool controlling = IsA(receiver->action, AiClassId::PACONTROL) != 0;
        if (state == kInFlight || possesses || (state == kInFlight && controlling)) {
            if (PrReceiver* role = IsA(receiver->role, AiClassId::PRRECEIVER) != 0
                                       ? static_cast<PrReceiver*>(receiver->role)
                                       : nullptr) {
                role->RefreshPassData();
            }
            if (PadInputState* pad = team->SelectPadForPlayer(receiver, 0, nullptr, 0)) {
                receiver->AttachPadController(pad);
            }
        }
    }
    // Takes the dropped pass out of the quick-pass run. With starts at 10 and 13, clearing the
    // second restores 10 and a count of 1, so a pass at 14 counts as the second again.
    passStartTime = previousStartTime;
    passer = nullptr;
    receiver = nullptr;
    if (consecutivePasses > 0) {
        --consecutivePasses;
    }
    receiverReady = 0;
    passKind = -1;
    returnRequested = 0;
    spareWord = 0;
    return -1;
}
