// What the crowd's three sound modules share: the ground the match is
// played at (as the sounds tell grounds apart), the log's observer, and the
// sound's side of the crowd link, which the stadium's crowd logic calls to
// play a reaction and to fill a side's chant mood.
#pragma once

#include "stadium/crowd/CrowdSoundLink.h"

class ChantModule;
class CrowdReactionModule;

// The picked ground and the reward match being played.
struct SoundGround {
    int kind = 4;           // the stadium's class: 0 school, 1 amateur, 2 jungle, others ordinary
    int number = 0;         // the stadium's number (19: the royal park)
    bool special = false;   // a special ground (the municipal ones)
    bool reward23 = false;  // the farm
    bool reward24 = false;  // the circus
    bool reward25 = false;  // the toilet
};

namespace CrowdSound {
// The ground of the match being built (from the picked stadium); tests set
// their own.
SoundGround CurrentGround();
void SetGroundForTest(const SoundGround* ground);

// What the crowd's sound did, for the match runner's log.
struct Observer {
    void (*reaction)(int side, int reaction, const char* category) = nullptr;
    void (*chant)(int side, const char* group) = nullptr;
    void (*walla)(int side, int mood) = nullptr;
};
void SetObserver(const Observer& observer);
const Observer& GetObserver();

// A network match's serving console sends each reaction to the clients
// before it plays it; the network installs the sender.
using ReactionSender = void (*)(int side, int reaction);
void SetReactionSender(ReactionSender sender);
ReactionSender GetReactionSender();
}  // namespace CrowdSound

// Installed at start-up: reactions go to the crowd reaction module, the
// chant counter to the chant module's mood. It keeps the quiet link's
// counts and sends the period sound as the quiet link does.
class SoundCrowdLink : public QuietCrowdSound {
public:
    SoundCrowdLink(CrowdReactionModule* reactions, ChantModule* chants) : m_pReactions(reactions), m_pChants(chants) {}
    void TriggerCrowdReaction(int side, int code) override;
    void SetChantCounter(int side, int value) override;

private:
    CrowdReactionModule* m_pReactions;
    ChantModule* m_pChants;
};
