/*
 * Fills two tables of function pointers, through which the match engine and the team data reach
 * the presentation, and installs or removes both together. Small adapters stand where the call
 * needs a choice, a check for a missing object or fixed arguments.
 */
#include "presentation/PresentationLinks.h"

#include "gamedata/TeamPresentationLink.h"
#include "match/MatchPresentationLink.h"
#include "people/CutscenePeople.h"
#include "people/PeopleAssets.h"
#include "people/PlayerModels.h"
#include "presentation/Paramedics.h"
#include "presentation/PlayerCursor.h"
#include "presentation/replay/ReplayBuffer.h"
#include "render/scene/Replayable.h"
#include "sound/SoundInterface.h"

namespace {

void SetCursorMode(int mode)
{
    // Any mode other than 2 selects mode 8.
    if (mode == 2) {
        PlayerCursor::SetMode2();
    } else {
        PlayerCursor::SetMode8();
    }
}

void UpdateSound()
{
    // Without a sound interface the call does nothing.
    if (Sound::Interface* sound = Sound::Interface::Instance()) {
        sound->Update();
    }
}

void AccumulateChallengeCode(int value, int count)
{
    if (Sound::Interface* sound = Sound::Interface::Instance()) {
        sound->AddToCodeOnIop(value, count);
    }
}

// The entries are matched to the members of Calls by position, so their order must follow that
// struct.
const MatchPresentationLink::Calls kMatchCalls = {
    &AreParamedicsReady,
    &ProcessPeopleAssetQueue,
    &AttachRefereeWhistle,
    &DetachRefereeWhistle,
    &SetCursorMode,
    &PlayerCursor::IsFlightMarkerAllowed,
    &DrawPlayerMarker,
    &DrawPlayerCursor,
    &DrawSetPieceIcon,
    &DrawAimArrow,
    &DrawFlightMarker,
    &UpdateSound,
    &AccumulateChallengeCode,
};

void DetachSubstitutePerson(int team, int slot) { GetCutscenePerson(SubstitutePersonType(team, slot, false), true); }

// A rebuilt team sheet may change the replayable objects: no replay blends
// frames of the two.
void ResetReplayRecord()
{
    // The buffer may not exist yet; the snapshot buffers are asked for either way.
    if (ReplayBuffer* buffer = ReplayBuffer::ms_pInstance) buffer->Reset();
    Replayable::AllocateSnapshotBuffers();
}

const TeamPresentationLink::Calls kTeamCalls = {
    &DetachSubstitutePerson,
    &ResetReplayRecord,
    &UpdateCaptainArmband,
};

}  // namespace

void InstallPresentationLinks()
{
    // The tables are constants of static lifetime, so the installed pointers stay valid.
    MatchPresentationLink::Install(&kMatchCalls);
    TeamPresentationLink::Install(&kTeamCalls);
}

void RemovePresentationLinks()
{
    MatchPresentationLink::Install(nullptr);
    TeamPresentationLink::Install(nullptr);
}
