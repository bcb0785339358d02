/*
 * Runs the host side of the game on SDL2: window, picture, sound, headset voice and input events.
 * Open brings up video and the window, then the renderer, the sound and the offer of a headset;
 * Close takes them down again. In between, Present shows finished pictures and PumpEvents hands
 * events to one listener, the pad source. Sound is pulled by SDL's audio callback, and voice
 * crosses between threads through two rings under one lock. The handles live at file scope, so
 * there is one window at a time.
 */
#include "platform/window/SdlWindow.h"

#include "platform/host/HostWindow.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/kernel/Kernel.h"
#include "platform/pad/PadHost.h"
#include "platform/usb/UsbAudio.h"

#include <SDL.h>

#include <algorithm>
#include <mutex>
#include <string>

namespace {

// Null means closed, which is what Close and PumpEvents test before they touch SDL.
SDL_Window* s_Window = nullptr;
SDL_Renderer* s_Renderer = nullptr;
SDL_Texture* s_Texture = nullptr;
SDL_AudioDeviceID s_Audio = 0;
SdlWindow::Listener s_Listener = nullptr;
void* s_ListenerUser = nullptr;

// The sound driver's mix: 48 kHz, 16-bit little-endian stereo, a vertical
// blank's worth at a time.
void PullSound(void*, Uint8* stream, int len) { kvoSoundOutputPull(stream, static_cast<std::uint32_t>(len)); }

// Failure here is only reported, and the window goes on without sound.
void OpenAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        kvoPrintf("HostWindow: no sound (%s)\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_S16LSB;
    want.channels = 2;
    // 1024 stereo frames are 4096 bytes, about 21 ms, for each call of PullSound.
    want.samples = 1024;
    want.callback = &PullSound;
    // The last argument allows no changes to the format, so SDL converts where the hardware
    // differs and the callback always gets what was asked for.
    s_Audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
    if (s_Audio == 0) {
        kvoPrintf("HostWindow: no sound (%s)\n", SDL_GetError());
        return;
    }
    // SDL opens devices paused, so the driver learns of the device before the first pull can come.
    kvoSoundOutputAttachDevice(true);
    SDL_PauseAudioDevice(s_Audio, 0);
}

// The headset: the host's default capture and playback devices at 8 kHz
// mono 16-bit, each with its ring of bytes between SDL's audio thread and
// the voice thread.
struct HeadsetRings {
    // Guards both strings, which the audio callbacks and the voice calls change from different
    // threads.
    std::mutex lock;
    std::string recorded;
    std::string played;
};
HeadsetRings s_Rings;
SDL_AudioDeviceID s_Capture = 0;
SDL_AudioDeviceID s_Playback = 0;
// At most half a second waits in either ring; older bytes go.
constexpr std::size_t kRingBytes = 8000;

// The caller holds the lock. The cut is rounded down to an even count so that no 16-bit sample is
// split: 8320 bytes lose the oldest 320.
void TrimRing(std::string& ring) {
    if (ring.size() > kRingBytes) ring.erase(0, (ring.size() - kRingBytes) & ~std::size_t(1));
}

void HeadsetRecorded(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> guard(s_Rings.lock);
    s_Rings.recorded.append(reinterpret_cast<const char*>(stream), static_cast<std::size_t>(len));
    TrimRing(s_Rings.recorded);
}

// SDL wants the whole buffer filled, so a shortage is made up with zeros, which are silence. With
// 320 bytes wanted and 200 waiting, 120 zeros follow.
void HeadsetPlayed(void*, Uint8* stream, int len) {
    std::lock_guard<std::mutex> guard(s_Rings.lock);
    const std::size_t want = static_cast<std::size_t>(len);
    const std::size_t take = std::min(want, s_Rings.played.size());
    SDL_memcpy(stream, s_Rings.played.data(), take);
    SDL_memset(stream + take, 0, want - take);
    s_Rings.played.erase(0, take);
}

SDL_AudioDeviceID OpenHeadsetDevice(int capture) {
    SDL_AudioSpec want{};
    want.freq = 8000;
    want.format = AUDIO_S16LSB;
    want.channels = 1;
    // 160 mono samples are 20 ms, or 320 bytes a call.
    want.samples = 160;
    want.callback = capture ? &HeadsetRecorded : &HeadsetPlayed;
    return SDL_OpenAudioDevice(nullptr, capture, &want, nullptr, 0);
}

void CloseHeadset() {
    // The devices close before the lock is taken. Closing waits for a running callback, and that
    // callback may itself be waiting for the lock, so holding it here could hang.
    if (s_Capture != 0) SDL_CloseAudioDevice(s_Capture);
    if (s_Playback != 0) SDL_CloseAudioDevice(s_Playback);
    s_Capture = s_Playback = 0;
    std::lock_guard<std::mutex> guard(s_Rings.lock);
    s_Rings.recorded.clear();
    s_Rings.played.clear();
}

bool OpenHeadset() {
    // Starting from closed makes a repeated open leak no device and begin with empty rings.
    CloseHeadset();
    s_Capture = OpenHeadsetDevice(1);
    s_Playback = OpenHeadsetDevice(0);
    // Both directions or neither: one missing device closes the other.
    if (s_Capture == 0 || s_Playback == 0) {
        kvoPrintf("HostWindow: no headset (%s)\n", SDL_GetError());
        CloseHeadset();
        return false;
    }
    kvoPrintf("HostWindow: headset on the host's capture and playback\n");
    SDL_PauseAudioDevice(s_Capture, 0);
    SDL_PauseAudioDevice(s_Playback, 0);
    return true;
}

bool ReadHeadset(void* buffer, int length) {
    std::lock_guard<std::mutex> guard(s_Rings.lock);
    const std::size_t want = static_cast<std::size_t>(length);
    // All or nothing: a short ring is left untouched, so the bytes wait for a later call.
    if (s_Rings.recorded.size() < want) return false;
    SDL_memcpy(buffer, s_Rings.recorded.data(), want);
    s_Rings.recorded.erase(0, want);
    return true;
}

void WriteHeadset(const void* buffer, int length) {
    std::lock_guard<std::mutex> guard(s_Rings.lock);
    s_Rings.played.append(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
    TrimRing(s_Rings.played);
}

const LgAudHostDevice kSdlHeadset = {&OpenHeadset, &CloseHeadset, &ReadHeadset, &WriteHeadset};

class SdlBackend final : public HostWindowBackend {
public:
    // Only a missing display or window counts as failure. Without a renderer the window still
    // opens, and Present does nothing.
    bool Open(int width, int height) override {
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
            kvoPrintf("HostWindow: no display (%s)\n", SDL_GetError());
            return false;
        }
        s_Window = SDL_CreateWindow("game", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                    SDL_WINDOW_RESIZABLE);
        if (s_Window == nullptr) {
            kvoPrintf("HostWindow: no window (%s)\n", SDL_GetError());
            SDL_Quit();
            return false;
        }
        // No vsync: the 50 Hz vertical-blank timer keeps the pace at any
        // monitor refresh rate.
        s_Renderer = SDL_CreateRenderer(s_Window, -1, 0);
        if (s_Renderer == nullptr) kvoPrintf("HostWindow: no renderer (%s)\n", SDL_GetError());
        OpenAudio();
        // This only offers the headset; its devices open when OpenHeadset is called.
        if (SDL_WasInit(SDL_INIT_AUDIO) != 0) lgAudSetHostDevice(&kSdlHeadset);
        return true;
    }

    void Close() override {
        if (s_Window == nullptr) return;
        // The offer is withdrawn before the devices close. The texture and renderer must likewise
        // go before the window, and SDL_Quit comes last.
        lgAudSetHostDevice(nullptr);
        CloseHeadset();
        if (s_Audio != 0) {
            kvoSoundOutputAttachDevice(false);
            SDL_CloseAudioDevice(s_Audio);
            s_Audio = 0;
        }
        if (s_Texture) SDL_DestroyTexture(s_Texture);
        if (s_Renderer) SDL_DestroyRenderer(s_Renderer);
        s_Texture = nullptr;
        s_Renderer = nullptr;
        SDL_DestroyWindow(s_Window);
        s_Window = nullptr;
        SDL_Quit();
    }

    void PumpEvents() override {
        if (s_Window == nullptr) return;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Closing the window ends the whole program from inside the pump.
            if (event.type == SDL_QUIT) kvoExit(0);
            if (s_Listener != nullptr) s_Listener(event, s_ListenerUser);
        }
    }

    std::unique_ptr<PadSource> MakePadSource() override { return SdlWindow::MakePadSource(); }

    // The rows must be packed without gaps, width * 4 bytes each.
    void Present(const std::uint8_t* rgba, int width, int height) override {
        if (s_Renderer == nullptr) return;
        if (s_Texture == nullptr) {
            // Bytes R, G, B, A in memory.
            s_Texture = SDL_CreateTexture(s_Renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (s_Texture == nullptr) return;
        }
        SDL_UpdateTexture(s_Texture, nullptr, rgba, width * 4);
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(s_Renderer, &w, &h);
        // A television shows the picture at 4:3: the largest 4:3 box, centred.
        SDL_Rect box{0, 0, w, h};
        // Cross-multiplying compares the shapes in whole numbers. For 1920 x 1080, 5760 > 4320, so
        // the box is 1440 wide at x = 240; for 600 x 800 it is 450 high at y = 175.
        if (w * 3 > h * 4) {
            box.w = h * 4 / 3;
            box.x = (w - box.w) / 2;
        } else {
            box.h = w * 3 / 4;
            box.y = (h - box.h) / 2;
        }
        SDL_SetRenderDrawColor(s_Renderer, 0, 0, 0, 255);
        // The clear paints the bars beside or above and below the box.
        SDL_RenderClear(s_Renderer);
        SDL_RenderCopy(s_Renderer, s_Texture, nullptr, &box);
        SDL_RenderPresent(s_Renderer);
    }
};

}  // namespace

// The module's entry (HostWindow::kWindowModuleEntry).
extern "C" __attribute__((visibility("default"))) HostWindowBackend* GameHostWindowBackend() {
    // Built on the first call and kept by the module, so the caller must not delete it.
    static SdlBackend backend;
    return &backend;
}

SDL_Window* SdlWindow::Get() { return s_Window; }

// A new listener replaces the old one, and null stops delivery.
void SdlWindow::SetListener(Listener listener, void* user) {
    s_Listener = listener;
    s_ListenerUser = user;
}
