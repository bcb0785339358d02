#include "sound/SoundInterface.h"

namespace {
Sound::Interface* s_pInterface = nullptr;
}

Sound::Interface* Sound::Interface::Instance() { return s_pInterface; }

void InitSoundSystem() {
    if (!s_pInterface) s_pInterface = new Sound::Interface;
}
