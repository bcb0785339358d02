#include "sound/SoundInterface.h"

#include "platform/kernel/Kernel.h"
#include "sound/IopSoundDriver.h"

namespace {
Sound::Interface* s_pInterface = nullptr;
}

Sound::Interface* Sound::Interface::Instance() { return s_pInterface; }

int Sound::Interface::FindFader(const char*) const { return -1; }

void Sound::Interface::SetFader(int index, float level) {
    if (index >= 0 && index < kFaders) m_Faders[index] = level;
}

void Sound::Interface::AccumulateChallengeCode(int value, int count) {
    if (m_ChallengeItemCount < kChallengeItems) {
        m_ChallengeValues[m_ChallengeItemCount] = std::int16_t(value);
        m_ChallengeCounts[m_ChallengeItemCount] = std::int16_t(count);
    }
    ++m_ChallengeItemCount;
}

void Sound::Interface::Update() {
    ++m_Updates;
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (driver.IsBound()) driver.Flush(IopSoundDriver::kNoWait);
}

void InitSoundSystem() {
    if (s_pInterface) return;
    s_pInterface = new Sound::Interface;
    // Sound goes on without the driver when it does not answer.
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (driver.Bind() < 0) {
        kvoPrintf("Sound: the sound driver does not answer; the game plays silent\n");
        return;
    }
    driver.StartDriver();
    driver.Flush(IopSoundDriver::kWait);
}
