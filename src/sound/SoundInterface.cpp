#include "sound/SoundInterface.h"

namespace {
Sound::Interface* s_pInterface = nullptr;
}

Sound::Interface* Sound::Interface::Instance() { return s_pInterface; }

int Sound::Interface::FindFader(const char*) const { return -1; }

void Sound::Interface::SetFader(int index, float level) {
    if (index >= 0 && index < kFaders) m_Faders[index] = level;
}

void InitSoundSystem() {
    if (!s_pInterface) s_pInterface = new Sound::Interface;
}
