#include "sound/SoundInterface.h"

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

void InitSoundSystem() {
    if (!s_pInterface) s_pInterface = new Sound::Interface;
}
