#include "app/SoundTask.h"

#include "platform/kernel/Kernel.h"
#include "sound/SoundInterface.h"

SoundTask::SoundTask(int active) : TaskBase(active) { kvoPrintf("SoundTask::SoundTask\n"); }

SoundTask::~SoundTask() { kvoPrintf("SoundTask::~SoundTask\n"); }

void SoundTask::Update() {
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->Update();
}
