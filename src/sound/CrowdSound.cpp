/*
 * Keeps the settings the crowd's sound modules share and passes the crowd logic's calls on to
 * them. CurrentGround is what the reaction module chooses its sets by, taken from the picked
 * stadium unless a test ground is set. The link's overrides run the quiet link's version first and
 * then the module, which may be null.
 */
#include "sound/CrowdSound.h"

#include "gamedata/Stadiums.h"
#include "sound/ChantModule.h"
#include "sound/CrowdReactionModule.h"

namespace {
CrowdSound::Observer s_CrowdObserver;
CrowdSound::ReactionSender s_ReactionSender = nullptr;
bool s_HasTestGround = false;
SoundGround s_TestGround;
}  // namespace

namespace CrowdSound {

SoundGround CurrentGround() {
    if (s_HasTestGround) return s_TestGround;
    const PickedStadium& picked = Stadiums::m_PickedStadium;
    SoundGround g;
    g.kind = picked.m_Class;
    g.number = picked.m_Id;
    g.special = picked.m_Municipal;
    // The match settings do not mark reward matches yet.
    return g;
}

void SetGroundForTest(const SoundGround* ground) {
    s_HasTestGround = ground != nullptr;
    // The ground is copied, so the caller's object need not outlive the call; null returns
    // CurrentGround to the picked stadium.
    if (ground) s_TestGround = *ground;
}

void SetObserver(const Observer& observer) { s_CrowdObserver = observer; }
const Observer& GetObserver() { return s_CrowdObserver; }
void SetReactionSender(ReactionSender sender) { s_ReactionSender = sender; }
ReactionSender GetReactionSender() { return s_ReactionSender; }

}  // namespace CrowdSound

void SoundCrowdLink::TriggerCrowdReaction(int side, int code) {
    QuietCrowdSound::TriggerCrowdReaction(side, code);
    if (m_pReactions) m_pReactions->TriggerCrowdReaction(side, code);
}

void SoundCrowdLink::SetChantCounter(int side, int value) {
    QuietCrowdSound::SetChantCounter(side, value);
    if (m_pChants) m_pChants->SetMood(side, value);
}
