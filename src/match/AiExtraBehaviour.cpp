/*
 * Gives officials' actions and roles their shared behaviour and moves a role's owner to where the
 * signal code asks. Actions and roles install themselves through the owner, which keeps the
 * current one of each. UpdatePositioning can be called repeatedly: the placed flag makes the stand
 * and set-piece cases act once.
 */
#include "match/AiBehaviourBases.h"

#include "match/AiExtra.h"
#include "match/AiGame.h"
#include "match/Pitch.h"
#include "matchai/team/GsStates.h"

AiExtraBehaviour::AiExtraBehaviour(AiExtra* official) : owner(official) { flags &= ~1u; }

int AiExtraBehaviour::Idle()
{
    owner->RequestStand(14, 0, 0);
    return 1;
}

AiExtraAction::AiExtraAction(AiExtra* official) : AiExtraBehaviour(official) { SetClass(AiClassId::EXTRAACTION); }

void AiExtraAction::Start() { owner->StartAction(this); }

void AiExtraAction::FinishOwnerAction()
{
    // An action that has already been replaced must not end its successor.
    if (owner->action == this) {
        owner->EndAction();
    }
}

void AiExtraAction::Release()
{
    // The object may be gone after this call, so the caller must not touch it again.
    if (--refCount <= 0) {
        delete this;
    }
}

AiExtraRole::AiExtraRole(AiExtra* official) : AiExtraBehaviour(official) { SetClass(AiClassId::EXTRAROLE); }

void AiExtraRole::MakeCurrent() { owner->SetRole(this); }

void AiExtraRole::UpdatePositioning()
{
    switch (signalCode) {
    case 0:
        PositionOpenPlay();
        break;
    case 1: {
        const AiGameState* state = gAiGame != nullptr ? gAiGame->gameState : nullptr;
        // The end-of-match cut-scene shows the players alone: the officials
        // leave the picture at once.
        if (GetClassIdOf(state) == AiClassId::GSENDOFMATCH) {
            if (owner->position.x < 80.0f) {
                // The index spreads the officials out, 0 at x 150 and 1 at x 151. Both lie beyond
                // 80, so the test above does not place them again.
                const Vec4 away{150.0f + static_cast<float>(owner->index), 0.0f, 150.0f, 1.0f};
                owner->PlaceAt(away, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, variant, 0);
            }
        } else if (owner->position.x < 80.0f) {
            Vec4 exit{0.0f, 0.0f, -45.0f, 1.0f};
            if (IsA(state, AiClassId::GSCUTSCENE) != 0) {
                exit = GetTunnelPosition();
            }
            if (owner->RetargetIfMoved(exit, 0.66f) != 0) {
                owner->RequestMove(0, 0, variant, 0, 0.15f);
            }
        }
        break;
    }
    case 2:
        if (placed == 0) {
            owner->RequestStand(variant, 0, 0);
            placed = 1;
        }
        break;
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        // Once placed, the official is not moved back to the spot on later updates; nothing in
        // this function clears the flag.
        if (placed != 0) {
            break;
        }
        Vec4 where{};
        switch (signalCode) {
        case 3: where = GetKickOffPoint(); break;
        case 4: where = GetGoalKickPoint(); break;
        case 5: where = GetCornerPoint(); break;
        case 6: where = GetShootoutPoint(); break;
        case 7: where = GetThrowInPoint(); break;
        default: where = GetFreeKickPoint(); break;
        }
        // Needs the final spot, so it follows the inner switch; signal 6 then overrides the
        // result.
        Vec4 face = GetFacingPoint(where);
        if (signalCode == 6) {
            face = Vec4{0.0f, 0.0f, 0.0f, 1.0f};  // the centre of the halfway line
        }
        owner->PlaceAt(where, face, variant, 0);
        placed = 1;
        break;
    }
    default:
        break;
    }
}
