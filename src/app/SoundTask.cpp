/*
 * Steps the sound system once per task update and lets it reach the match through installed
 * function pointers. InstallSoundLinks hands over the chooser of the match's sound mode, a table
 * of network functions and the handler of official animation events. The senders look the network
 * manager up at each call and drop the message when there is none.
 */
#include "app/SoundTask.h"

#include "platform/kernel/Kernel.h"
#include "Network/NetworkGame.h"
#include "gamedata/MatchData.h"
#include "gamedata/Stadiums.h"
#include "people/PlayerModels.h"
#include "sound/NetworkLink.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"

SoundTask::SoundTask(int active) : TaskBase(active) { kvoPrintf("SoundTask::SoundTask\n"); }

SoundTask::~SoundTask() { kvoPrintf("SoundTask::~SoundTask\n"); }

void SoundTask::Update() {
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->Update();
}

namespace {
int ChooseMatchSoundMode() {
    const PickedStadium& picked = Stadiums::m_PickedStadium;
    // The match settings do not mark reward matches yet.
    return SoundMatchLink::ModeFor(picked.m_Class, picked.m_Municipal, false, false, false, false);
}

// The serving console of a network match sends what it plays.
bool IsServingNetworkMatch() {
    // The network match, the server flag and a live manager are all required; an offline match or
    // a client gives false.
    return gMatchData.m_NetworkGame != 0 && gMatchData.m_NetworkFlags[MatchData::NETWORK_SERVER] != 0 &&
           NetworkGame::Manager::GetInstance() != nullptr;
}
void SendEffectToClients(int effect, int voice) {
    if (NetworkGame::Manager* m = NetworkGame::Manager::GetInstance()) m->SendNetworkSound(effect, voice);
}
void SendSoundStartToClients(int id, int value) {
    if (NetworkGame::Manager* m = NetworkGame::Manager::GetInstance()) m->SendSoundStart(id, value);
}
void SendCrowdReactionToClients(int reaction, int side) {
    if (NetworkGame::Manager* m = NetworkGame::Manager::GetInstance()) m->SendCrowdReaction(reaction, side);
}
// This needs static storage, because InstallSoundLinks passes on its address.
const Sound::NetworkLink kSoundNetworkLink = {&IsServingNetworkMatch, &SendEffectToClients, &SendSoundStartToClients,
                                              &SendCrowdReactionToClients};
}  // namespace

void InstallSoundLinks() {
    SoundMatchLink::SetChooser(&ChooseMatchSoundMode);
    Sound::InstallNetworkLink(&kSoundNetworkLink);
    SetOfficialEventHandler(&OnOfficialAnimEvent);
}
