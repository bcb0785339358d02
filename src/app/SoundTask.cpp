#include "app/SoundTask.h"

#include "platform/kernel/Kernel.h"
#include "gamedata/Stadiums.h"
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
}  // namespace

void InstallSoundLinks() { SoundMatchLink::SetChooser(&ChooseMatchSoundMode); }
