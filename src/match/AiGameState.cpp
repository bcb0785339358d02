/*
 * Gives a game state its shared behaviour: it passes the world update on to the teams, tells the
 * tackle system when a state begins and settles what happens when two characters collide. A
 * contact report goes to ChooseCollisionYielder, which applies fixed rules for officials and
 * players and lets the active behaviours have a say; its answer may be that nobody yields. A
 * chosen yielder goes on to StartCollisionResponse, which restarts the response he is already
 * running or builds a new one. The state also owns the successor held in nextState.
 */
#include "match/AiBehaviourBases.h"

#include "anim/CharacterMotionTable.h"
#include "foundation/MathUtil.h"
#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/AiPlayer.h"
#include "match/AiTeam.h"
#include "matchai/onball/BallChase.h"
#include "matchai/onball/CollisionResponse.h"
#include "matchai/onball/TackleSystem.h"
#include "matchai/team/TeamComponents.h"

#include <cmath>

namespace {

// The first argument must be one of the pair; any other value, null included, gives a.
AiCharacter* Other(AiCharacter* one, AiCharacter* a, AiCharacter* b) { return one == a ? b : a; }

AiCharacter* Random(AiCharacter* a, AiCharacter* b) { return MathUtil::IntFastRand(2) == 0 ? a : b; }

// A computer-controlled outfield player in an open-play role, running no
// action, may step aside for a player about to run into him.
bool MayStepAside(const AiPlayer* player, const AiCharacterBehaviour* behaviour, const AiCharacter* other)
{
    if (player->IsHumanControlled() || player->IsKeeper() || IsA(behaviour, AiClassId::PLAYERACTION) != 0) {
        return false;
    }
    if (IsA(behaviour, AiClassId::PRDEFAULT) != 0 || GetClassIdOf(behaviour) == AiClassId::PRMARKER) {
        return true;
    }
    if (IsA(behaviour, AiClassId::PRPWBMARKER) != 0) {
        const AiCharacter* mark = player->marking != nullptr ? player->marking->mark : nullptr;
        // A marker does not make way for the man he is marking. With no assignment the mark is
        // null, which cannot equal the other character, so he may step aside.
        return mark != other;
    }
    return false;
}

// Sorts players into the busy cases of ChooseCollisionYielder. kFlagBit3 ends the busy time of a
// PAONETIME action, but a tackle or a ridden tackle counts as busy with or without that flag.
bool IsBusy(AiPlayer* player, const AiCharacterBehaviour* behaviour)
{
    if (IsA(behaviour, AiClassId::PAONETIME) != 0 && (behaviour->flags & AiCharacterBehaviour::kFlagBit3) == 0) {
        return true;
    }
    if (IsA(behaviour, AiClassId::PATACKLE) != 0 || IsA(behaviour, AiClassId::PARIDETACKLED) != 0) {
        return true;
    }
    return player->IsLyingOnGround() != 0;
}

}  // namespace

AiGameState::AiGameState(AiGame* owner) : game(owner)
{
    SetClass(AiClassId::GAMESTATE);
    stateFlags &= ~(kNoPause | kFlagBit1 | kNormalPlayOption);
}

AiGameState::~AiGameState()
{
    // Whoever takes the successor over must clear nextState first, or it is destroyed together
    // with this state.
    delete nextState;
    nextState = nullptr;
}

void AiGameState::Enter()
{
    if (TackleSystem* tackles = TackleSystem::Instance()) {
        tackles->OnGameStateEntered();
    }
}

void AiGameState::UpdateWorld(void* word)
{
    (void)word;
    // The trajectory cache's upkeep joins here with the ball's predictions.
    if (game != nullptr) {
        // A team slot may be empty. The teams are handed null, not this method's own argument.
        for (AiTeam* team : game->teams) {
            if (team != nullptr) {
                team->UpdateWorld(nullptr);
            }
        }
    }
}

void AiGameState::MakeCurrent()
{
    AiGame::SetGameState(game, this);
}

void AiGameState::OnCharacterCollision(const CharacterContactReport& contact)
{
    AiCharacter* other = nullptr;
    if (AiCharacter* yielder = ChooseCollisionYielder(contact, &other)) {
        StartCollisionResponse(yielder, other, contact.kind);
    }
}

// Returns the character who has to give way, or null when nobody should respond. otherOut is
// written only along with a non-null result, so the caller has to test the result before using it.
AiCharacter* AiGameState::ChooseCollisionYielder(const CharacterContactReport& contact, AiCharacter** otherOut)
{
    AiCharacter* a = contact.first;
    AiCharacter* b = contact.second;
    if (a == nullptr || b == nullptr || a == b) {
        return nullptr;
    }
    // Both are marked before any rule runs, so the mark stays even when the outcome is that nobody
    // yields.
    a->status |= AiCharacter::Collided;
    b->status |= AiCharacter::Collided;
    const bool aOfficial = IsA(a, AiClassId::OFFICIAL) != 0;
    const bool bOfficial = IsA(b, AiClassId::OFFICIAL) != 0;

    AiCharacter* yielder = nullptr;
    if (aOfficial && bOfficial) {
        const bool aResponds =
            IsA(static_cast<AiExtra*>(a)->GetActiveBehaviour(), AiClassId::EACOLLISIONRESPONSE) != 0;
        const bool bResponds =
            IsA(static_cast<AiExtra*>(b)->GetActiveBehaviour(), AiClassId::EACOLLISIONRESPONSE) != 0;
        // An official who is already responding keeps giving way, which spares the other one a
        // second response. Chance decides only when both are responding.
        if (aResponds && bResponds) {
            yielder = Random(a, b);
        } else if (aResponds || bResponds) {
            yielder = aResponds ? a : b;
        } else {
            // A linesman keeps his place: if a is one, b yields, otherwise a does. Between two
            // linesmen it is therefore b.
            yielder = IsA(a, AiClassId::LINESMAN) != 0 ? b : a;
        }
        *otherOut = Other(yielder, a, b);
        return yielder;
    }
    if (aOfficial || bOfficial) {
        AiCharacter* official = aOfficial ? a : b;
        AiCharacter* player = aOfficial ? b : a;
        // The referee makes way for players; for the other officials the player has to go round.
        yielder = IsA(official, AiClassId::REFEREEE) != 0 ? official : player;
        *otherOut = Other(yielder, a, b);
        return yielder;
    }

    AiPlayer* pa = static_cast<AiPlayer*>(a);
    AiPlayer* pb = static_cast<AiPlayer*>(b);
    AiCharacterBehaviour* ba = pa->GetActiveBehaviour();
    AiCharacterBehaviour* bb = pb->GetActiveBehaviour();
    AiCharacter* tentative = nullptr;

    if (contact.kind == 1) {
        const bool mayA = MayStepAside(pa, ba, b);
        const bool mayB = MayStepAside(pb, bb, a);
        // When both could move, a PRPWBMARKER keeps his course first, then a PRMARKER keeps his
        // against a PRDEFAULT role. Equal roles are settled by chance, since a fixed choice would
        // favour the order of the contact report.
        if (mayA && mayB) {
            if (IsA(ba, AiClassId::PRPWBMARKER) != 0) {
                tentative = b;
            } else if (IsA(bb, AiClassId::PRPWBMARKER) != 0) {
                tentative = a;
            } else if (IsA(ba, AiClassId::PRDEFAULT) != 0 && GetClassIdOf(bb) == AiClassId::PRMARKER) {
                tentative = a;
            } else if (IsA(bb, AiClassId::PRDEFAULT) != 0 && GetClassIdOf(ba) == AiClassId::PRMARKER) {
                tentative = b;
            } else {
                tentative = Random(a, b);
            }
        } else if (mayA || mayB) {
            tentative = mayA ? a : b;
        }
    } else if (BallChase::IsParticipant(a) != 0 && BallChase::IsParticipant(b) != 0) {
        // The active chaser keeps his run to the ball and his rival yields. If neither of the two
        // is the active chaser, chance decides.
        const AiPlayer* chaser = BallChase::GetActiveChaser();
        if (chaser == pa) {
            tentative = b;
        } else if (chaser == pb) {
            tentative = a;
        } else {
            tentative = Random(a, b);
        }
    } else {
        const bool busyA = IsBusy(pa, ba);
        const bool busyB = IsBusy(pb, bb);
        const AiPlayer* chaser = BallChase::GetActiveChaser();
        if (busyA != busyB) {
            if (a->IsLyingOnGround() != 0) {
                // The man on the ground cannot move away, so the standing one yields, unless he is
                // the active chaser: then there is no response at all and his run goes on.
                if (chaser == pb) {
                    return nullptr;
                }
                tentative = b;
            } else if (b->IsLyingOnGround() != 0) {
                if (chaser == pa) {
                    return nullptr;
                }
                tentative = a;
            }
        } else if (busyA && busyB) {
            if (IsA(ba, AiClassId::PATACKLE) != 0 && IsA(bb, AiClassId::PATACKLE) != 0) {
                // Between two tacklers the one whose action carries kFlagBit3 yields. If neither
                // carries it, the choice stays open and goes to the behaviours below.
                const bool noContactA = (ba->flags & AiCharacterBehaviour::kFlagBit3) != 0;
                const bool noContactB = (bb->flags & AiCharacterBehaviour::kFlagBit3) != 0;
                if (noContactA && noContactB) {
                    tentative = Random(a, b);
                } else if (noContactA != noContactB) {
                    tentative = noContactA ? a : b;
                }
            }
        } else {
            const bool respondingA = IsA(ba, AiClassId::PACOLLISIONRESPONSE) != 0;
            const bool respondingB = IsA(bb, AiClassId::PACOLLISIONRESPONSE) != 0;
            // As with the officials, a player already in a collision response goes on yielding.
            if (respondingA && respondingB) {
                tentative = Random(a, b);
            } else if (respondingA || respondingB) {
                tentative = respondingA ? a : b;
            } else {
                // The behaviours' kind codes rank them at a contact.
                const int priorityA = ba != nullptr ? ba->kindCode : -1;
                const int priorityB = bb != nullptr ? bb->kindCode : -1;
                // The lower code yields: with codes 2 and 5 it is the player with 2. A player
                // without a behaviour counts as -1 and so yields to any code from 0 up.
                if (priorityA != priorityB) {
                    tentative = priorityA < priorityB ? a : b;
                } else if (pa->IsHumanControlled() != pb->IsHumanControlled()) {
                    // On equal codes the computer's player makes way, so that a user does not lose
                    // control of his own.
                    tentative = pa->IsHumanControlled() ? b : a;
                } else if (pa->IsHumanControlled() && pb->IsHumanControlled()) {
                    // Between two users' players the moving one yields. If both stand still, no
                    // choice is made here and the behaviours are asked.
                    const bool movingA = std::fabs(pa->GetSpeed()) > 1e-5f;
                    const bool movingB = std::fabs(pb->GetSpeed()) > 1e-5f;
                    if (movingA && movingB) {
                        tentative = Random(a, b);
                    } else if (movingA != movingB) {
                        tentative = movingA ? a : b;
                    }
                }
            }
        }
    }

    // The behaviours have their say where the rules leave it open, and on a
    // decided case the other character's behaviour may still object.
    int lastAnswer = -1;
    if (tentative == nullptr) {
        // The order matters: a is asked first, and b only if a answered neither 1 nor 2. An answer
        // of 1 from a ends the matter with no response.
        const int answerA = ba != nullptr ? ba->OnCharacterCollision(b) : 0;
        if (answerA == 1) {
            return nullptr;
        }
        if (answerA == 2) {
            tentative = a;
            lastAnswer = 2;
        } else {
            const int answerB = bb != nullptr ? bb->OnCharacterCollision(a) : 0;
            if (answerB != 2) {
                return nullptr;
            }
            tentative = b;
            lastAnswer = 2;
        }
    }
    // A character lying on the ground cannot carry out a response, so the contact is dropped.
    if (tentative->IsLyingOnGround() != 0) {
        return nullptr;
    }
    AiCharacter* other = Other(tentative, a, b);
    if (lastAnswer < 0) {
        AiCharacterBehaviour* otherBehaviour = other == a ? ba : bb;
        lastAnswer = otherBehaviour != nullptr ? otherBehaviour->OnCharacterCollision(tentative) : 0;
        if (lastAnswer == 1) {
            return nullptr;
        }
    }
    yielder = lastAnswer == 2 ? other : tentative;
    *otherOut = Other(yielder, a, b);
    return yielder;
}

// A new response starts in two steps: Start(other) reports whether it can deal with this opponent,
// and only then does the plain Start() set it going. A refused response is deleted here, while a
// started one is no longer this method's to free.
void AiGameState::StartCollisionResponse(AiCharacter* yielder, AiCharacter* other, int kind)
{
    if (IsA(yielder, AiClassId::OFFICIAL) != 0) {
        AiExtra* official = static_cast<AiExtra*>(yielder);
        AiExtraBehaviour* active = official->GetActiveBehaviour();
        // A response of the same kind is restarted against the new opponent instead of being
        // replaced. One of another kind does not match, so a new object is built.
        if (IsA(active, AiClassId::EACOLLISIONRESPONSE) != 0 &&
            static_cast<EaCollisionResponse*>(active)->mode == kind) {
            static_cast<EaCollisionResponse*>(active)->Restart(other);
            return;
        }
        EaCollisionResponse* response = new EaCollisionResponse(official, kind);
        if (response == nullptr) {
            return;
        }
        if (response->Start(other)) {
            response->Start();
        } else {
            delete response;
        }
        return;
    }
    AiPlayer* player = static_cast<AiPlayer*>(yielder);
    AiCharacterBehaviour* active = player->GetActiveBehaviour();
    if (IsA(active, AiClassId::PACOLLISIONRESPONSE) != 0 && static_cast<PaCollisionResponse*>(active)->mode == kind) {
        static_cast<PaCollisionResponse*>(active)->Restart(other);
        return;
    }
    // While his motion is targeting the other character the contact is left alone, as a response
    // would break that motion off.
    if (player->IsMotionTargeting(other) != 0) {
        return;
    }
    PaCollisionResponse* response = new PaCollisionResponse(player, kind);
    if (response == nullptr) {
        return;
    }
    if (response->Start(other)) {
        // He leaves the ball chase only once the response has accepted the opponent, so a refusal
        // costs him nothing, and before it starts, so he is not chasing and stepping aside at
        // once.
        if (player->IsBallChaseParticipant() != 0) {
            if (BallChase* chase = BallChase::Instance()) {
                chase->Remove(player, 1);
            }
        }
        response->Start();
    } else {
        delete response;
    }
}
