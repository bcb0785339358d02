// soundtool: plays sounds through the game's sound driver client and the
// IOP sound driver, headless, into a WAV file.
//
//   soundtool demo OUT.wav
//     1 s of a 1 kHz tone on voice 9, left only; 1 s right only; 2 s of a
//     looped pack slice (1 kHz recorded at 48 kHz) on stream voice 0 at
//     pitch 2,048 (500 Hz); 1 s of 48 tones of different pitches at level
//     682 a side; 0.5 s of silence. 5.5 s, the same bytes every run.
//
//   soundtool effects [--disc DIR] [--mode NAME] [--out W.wav]
//     loads the mode's set and the match's effects, prints "effect N NAME
//     loaded L samples K" for every effect slot and plays each loaded one,
//     0.6 s apart, into the WAV.
//
//   soundtool say [--disc DIR] [--out W.wav] GROUP... | --score H A |
//                 --score-long H A | --name PLAYER [V] | --names
//     the commentator in a match: queues the groups (or the score, or a
//     player's name) as the game's cues do, plays them through the
//     commentary module and prints "line GROUP SAMPLE TEXT" for each line
//     said; --names prints "name P SAMPLE0 SAMPLE1 TEXT" for every player
//     the bank can name.
//
//   soundtool minipak OUT HZ SAMPLES [loop]
//     a sample pack holding one sine of HZ at 48 kHz, SAMPLES long, half of
//     full scale, in ADPCM blocks (looped: its loop flags set).
#include "common/HelpOption.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/kernel/Kernel.h"
#include "platform/sif/Sif.h"
#include "foundation/MemPool.h"
#include "foundation/PackFile.h"
#include "platform/host/HostConfig.h"
#include "platform/iop/pack/IopPackModule.h"
#include "platform/iop/stream/IopStreamModule.h"
#include "sound/GameSfxModule.h"
#include "sound/IopSoundDriver.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/commentary/CommentaryModule.h"
#include "sound/commentary/SpeechBank.h"
#include "tools/common/AdpcmEncoder.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <sys/wait.h>
#include <vector>

namespace {

constexpr std::uint32_t kStreamBufferBase = 20496;
constexpr std::uint32_t kStreamBufferBytes = 55040;
constexpr std::uint32_t kSampleArea = 515856;
constexpr int kStreamVoices = 9;
constexpr int kTonePack = 1;
constexpr int kSlicePack = 2;
constexpr int kToneSample = 100;
constexpr int kFull = 32767;

// A 1 kHz sine at 48 kHz, half of full scale: 336 samples (seven periods,
// twelve blocks) make a seamless loop.
std::vector<std::int16_t> Tone(int loops) {
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(336 * loops));
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(2.0 * pi * 1000.0 * double(i) / 48000.0)));
    return pcm;
}

void Blanks(IopSoundDriver& driver, int n) {
    for (int i = 0; i < n; ++i) {
        driver.Flush(IopSoundDriver::kWait);
        kvoVBlankStep(1);
    }
}

int Demo(const char* out) {
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    IopSoundDriverRegister();
    if (kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\SDRDRV.IRX;1", 0, nullptr) < 0) {
        std::fprintf(stderr, "soundtool: the sound driver does not start\n");
        return 1;
    }
    IopSoundDriver& driver = IopSoundDriver::Instance();
    if (driver.Bind() < 0) {
        std::fprintf(stderr, "soundtool: the sound driver does not answer\n");
        return 1;
    }
    // The start-up the sound system makes.
    driver.StartDriver();
    driver.SetStreamVoiceCount(kStreamVoices);
    driver.SetStreamTransfer(0, 1024, 200);
    for (int i = 0; i < kStreamVoices; ++i)
        driver.PlaceStreamBuffer(i, kStreamBufferBase + std::uint32_t(i) * kStreamBufferBytes, kStreamBufferBytes);
    driver.Flush(IopSoundDriver::kWait);

    // The resident tone: a looped pack, brought into sample memory through
    // stream voice 0 as a resident pack is.
    const std::vector<std::uint8_t> tone = AdpcmEncoder::Encode(Tone(1), true);
    const std::vector<std::uint8_t> slice = AdpcmEncoder::Encode(Tone(143), false);
    if (!IopSoundDriverStorePack(kTonePack, tone.data(), std::uint32_t(tone.size())) ||
        !IopSoundDriverStorePack(kSlicePack, slice.data(), std::uint32_t(slice.size())))
        return 1;
    driver.SetSampleArea(kSampleArea);
    driver.Start(kTonePack, 0, 0, 0, 0, 0, 127, 0, 0);
    driver.PackTransferred();
    do Blanks(driver, 1);
    while (driver.GetVoice(0).state != IopSoundDriver::kFree);
    driver.DefineSample(kToneSample, kSampleArea);
    driver.Flush(IopSoundDriver::kWait);

    if (!kvoSoundOutputOpenWav(out)) return 1;
    driver.PlaySample(kToneSample, 9, kFull, 0, 4096, 0, 0);
    Blanks(driver, 50);
    driver.StopVoice(9);
    driver.PlaySample(kToneSample, 9, 0, kFull, 4096, 0, 0);
    Blanks(driver, 50);
    driver.StopVoice(9);
    driver.NamePackSlice(kSlicePack, 0, std::uint32_t(slice.size()));
    driver.Start(kSlicePack, 0, 0, kFull, kFull, 2048, 0, 0, 0);
    Blanks(driver, 100);
    driver.StopVoice(0);
    for (int v = 0; v < IopSoundDriver::kVoices; ++v) {
        const int pitch = 2048 + 128 * v;
        if (v < kStreamVoices)
            driver.Start(kToneSample, v, v, 682, 682, pitch, 1, 0, 0);
        else
            driver.PlaySample(kToneSample, v, 682, 682, pitch, 0, 0);
    }
    Blanks(driver, 50);
    for (int v = 0; v < IopSoundDriver::kVoices; ++v) driver.StopVoice(v);
    Blanks(driver, 25);
    kvoSoundOutputCloseWav();
    return 0;
}

int MiniPak(const char* out, double hz, long samples, bool loop) {
    if (samples <= 0 || hz <= 0) return 2;
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(samples));
    const double pi = std::acos(-1.0);
    for (std::size_t i = 0; i < pcm.size(); ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(16384.0 * std::sin(2.0 * pi * hz * double(i) / 48000.0)));
    const std::vector<std::uint8_t> pack = AdpcmEncoder::Encode(pcm, loop);
    std::FILE* f = std::fopen(out, "wb");
    if (!f || std::fwrite(pack.data(), 1, pack.size(), f) != pack.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "soundtool: %s cannot be written\n", out);
        return 1;
    }
    return 0;
}

int LoadSoundModules() { return kvoSifLoadModule("cdrom0:\\KOBROOT\\MODULES\\SDRDRV.IRX;1", 0, nullptr); }
int LoadNoModules() { return 0; }

// Compiles a pack list with cmlc (beside this program) into its image.
bool CompilePackList(const char* self, const char* xml, std::vector<char>& image) {
    const std::string cmlc = (std::filesystem::path(self).parent_path() / "cmlc").string();
    const std::string out = (std::filesystem::temp_directory_path() / ("soundtool-" + std::to_string(getpid()) + ".cml")).string();
    const pid_t pid = fork();
    if (pid == 0) {
        execl(cmlc.c_str(), "cmlc", "-o", out.c_str(), xml, static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    std::ifstream in(out, std::ios::binary);
    image.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    return !image.empty();
}

void PrintPacks() {
    const SamplePackManager* packs = SamplePackManager::Instance();
    if (!packs) return;
    auto print = [](const SamplePack& p) {
        std::printf("pack %d %s size %u address %u resident %d\n", p.id, p.name, unsigned(p.size), unsigned(p.address),
                    p.resident);
    };
    for (int i = 0; i < packs->GetResidentCount(); ++i) print(packs->GetResident(i));
    for (int i = 0; i < packs->GetModeCount(); ++i) print(packs->GetModePack(i));
    std::printf("busy %d\n", SamplePackManager::IsBusy() ? 1 : 0);
}

// The disc mounted and the sound system started as the game starts it.
bool StartSound(const char* self, const char* disc) {
    HostConfig& host = GetHostConfig();
    if (disc)
        host.discDir = disc;
    else if (const auto beside = std::filesystem::path(self).parent_path().parent_path() / "disc";
             std::filesystem::exists(beside))
        host.discDir = beside.string();
    host.hostDir = host.discDir;
    host.headless = true;
    kvoSetVBlankMode(KvoVBlankMode::Stepped);
    kvoSetVBlankStepHook(&PackFinishPendingReads);
    InitMemory();
    IopPackModuleRegister();
    IopStreamModuleRegister();
    IopSoundDriverRegister();
    if (InitPackFileSystem(PACK_MEDIA_DVD, PACK_MEDIA_DVD, "cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1",
                           LoadSoundModules, LoadNoModules) < 0 ||
        OpenPackFile("\\KOBROOT\\pack_ee.pak") < 0) {
        std::fprintf(stderr, "soundtool: the disc %s cannot be read\n", host.discDir.c_str());
        return false;
    }
    SetIopPackFile("\\KOBROOT\\pack_iop.pak");
    return true;
}

int ModeNumber(const char* mode) {
    int modeNumber = -1;
    if (mode && (modeNumber = SoundGameModeFromName(mode)) < 0) std::fprintf(stderr, "soundtool: no game mode \"%s\"\n", mode);
    return modeNumber;
}

int Packs(const char* self, const char* disc, const char* minipaks, const char* mode) {
    std::vector<char> image;
    if (minipaks && !CompilePackList(self, minipaks, image)) {
        std::fprintf(stderr, "soundtool: %s cannot be compiled\n", minipaks);
        return 1;
    }
    const int modeNumber = ModeNumber(mode);
    if (mode && modeNumber < 0) return 2;
    if (!StartSound(self, disc)) return 1;
    if (!image.empty()) SamplePackManager::SetPackListImage(image.data(), image.size());
    InitSoundSystem();
    const SoundRack& rack = SoundRack::Instance();
    for (int i = 0; i < rack.GetFaderCount(); ++i) std::printf("fader %d %s %.2f\n", i, rack.GetFaderName(i), rack.GetFader(i));
    PrintPacks();
    if (modeNumber >= 0 && !SamplePackManager::IsBusy()) {
        SamplePackManager* packs = SamplePackManager::Instance();
        std::printf("mode %s\n", SoundGameModeName(modeNumber));
        packs->UnloadSet(true);
        packs->LoadGameMode(modeNumber);
        SoundRack::Instance().PostMessage(Sound::kRestore);
        PrintPacks();
    }
    SamplePackManager::SetPackListImage(nullptr, 0);
    return SamplePackManager::IsBusy() ? 3 : 0;
}

// Every effect slot after the mode's set and the match's effects are
// loaded; with a WAV, each loaded effect played once, 0.6 s apart.
int Effects(const char* self, const char* disc, const char* mode, const char* out) {
    const int modeNumber = ModeNumber(mode);
    if (mode && modeNumber < 0) return 2;
    if (!StartSound(self, disc)) return 1;
    InitSoundSystem();
    SamplePackManager* packs = SamplePackManager::Instance();
    if (modeNumber >= 0 && !SamplePackManager::IsBusy()) {
        packs->UnloadSet(true);
        packs->LoadGameMode(modeNumber);
        SoundRack::Instance().PostMessage(Sound::kMatchSoundsReady);
    }
    GameSfxModule* sfx = GetGameSfxModule();
    if (!sfx) return 1;
    for (int i = 0; i < GameSfx::kEffects; ++i) {
        const EffectSampleList* slot = sfx->Slot(i);
        std::printf("effect %d %s loaded %d samples %d\n", i, GameSfx::EffectName(i), sfx->IsLoaded(i) ? 1 : 0,
                    slot ? slot->GetCount() : 0);
    }
    if (out) {
        if (!kvoSoundOutputOpenWav(out)) return 1;
        IopSoundDriver& driver = IopSoundDriver::Instance();
        const Pan full{1.0f, 1.0f, 1.0f, 1.0f};
        for (int i = 0; i < GameSfx::kEffects; ++i) {
            if (!sfx->IsLoaded(i)) continue;
            sfx->PlayEffect(i, 9 + i % 8, full);
            Blanks(driver, 30);
        }
        Blanks(driver, 25);
        kvoSoundOutputCloseWav();
    }
    return SamplePackManager::IsBusy() ? 3 : 0;
}

void PrintSaid(const SpeechLine* line, const SpeechQueueEntry& entry) {
    SpeechBank* bank = SpeechBank::Get();
    const int group = bank->IdOf(entry.group);
    if (group)
        std::printf("line %d %d %s\n", group, int(line->sampleId), bank->TextOf(line).c_str());
    else
        std::printf("line - %d %s\n", int(line->sampleId), bank->TextOf(line).c_str());
}

int Say(const char* self, int argc, char** argv) {
    const char* disc = nullptr;
    const char* out = nullptr;
    std::vector<int> groups;
    int score[2] = {-1, -1}, name = -1, variant = 0;
    bool scoreLong = false, names = false;
    for (int i = 2; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--disc" && i + 1 < argc) disc = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if ((a == "--score" || a == "--score-long") && i + 2 < argc) {
            scoreLong = a == "--score-long";
            score[0] = std::atoi(argv[++i]);
            score[1] = std::atoi(argv[++i]);
        } else if (a == "--name" && i + 1 < argc) {
            name = std::atoi(argv[++i]);
            if (i + 1 < argc && std::isdigit(static_cast<unsigned char>(argv[i + 1][0]))) variant = std::atoi(argv[++i]);
        } else if (a == "--names") names = true;
        else if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0]))) groups.push_back(std::atoi(a.c_str()));
        else return 2;
    }
    if (!StartSound(self, disc)) return 1;
    InitSoundSystem();
    CommentaryModule* module = CommentaryModule::Create();
    SpeechBank* bank = SpeechBank::Get();
    if (!module || !bank || module->Speech().m_Handle == -1) {
        std::fprintf(stderr, "soundtool: no commentary (error %d)\n", int(SpeechErrorCode));
        return 1;
    }
    if (names) {
        for (const SpeechBank::PlayerEntry& p : bank->Players()) {
            const SpeechLine* plain = bank->NameLine(p.id, 0);
            std::printf("name %d %d %d %s\n", int(p.id), int(p.names[0]), int(p.names[1]),
                        plain ? bank->TextOf(plain).c_str() : "");
        }
        return 0;
    }
    Sound::Interface* sound = Sound::Interface::Instance();
    sound->LoadMatchSounds();
    sound->StartMatch();
    SpeechBank::SetLineObserver(&PrintSaid);
    if (out && !kvoSoundOutputOpenWav(out)) return 1;
    IopSoundDriver& driver = IopSoundDriver::Instance();
    // One queued entry at a time, so that a group named again is chosen
    // again (the holds decide which of its lines, or none).
    auto speak = [&] {
        for (int frame = 0; frame < 50 * 30; ++frame) {
            sound->Update();
            Blanks(driver, 1);
            if (bank->Queue()->GetCount() == 0 && !module->IsChannelBusy()) break;
        }
    };
    for (int g : groups) {
        Commentary::Say(g, -1, 2);
        speak();
    }
    if (score[0] >= 0) {
        if (scoreLong) Commentary::SayScore(score[0], score[1]);
        else Commentary::SayScoreShort(score[0], score[1]);
        speak();
    }
    if (name >= 0) {
        bank->SayLine(nullptr, bank->NameLine(name, variant));
        speak();
    }
    Blanks(driver, 10);
    if (out) kvoSoundOutputCloseWav();
    SpeechBank::SetLineObserver(nullptr);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const char* const usage =
        "usage: soundtool demo OUT.wav | soundtool minipak OUT HZ SAMPLES [loop]\n"
        "       soundtool packs [--disc DIR] [--minipaks FILE] [--mode NAME]\n"
        "       soundtool effects [--disc DIR] [--mode NAME] [--out W.wav]\n"
        "       soundtool say [--disc DIR] [--out W.wav] GROUP... | --score H A | --score-long H A |\n"
        "                     --name PLAYER [V] | --names\n";
    if (HelpAsked(argc, argv)) return ShowUsage(usage, true);
    if (argc == 3 && std::strcmp(argv[1], "demo") == 0) return Demo(argv[2]);
    if ((argc == 5 || argc == 6) && std::strcmp(argv[1], "minipak") == 0)
        return MiniPak(argv[2], std::atof(argv[3]), std::atol(argv[4]), argc == 6 && std::strcmp(argv[5], "loop") == 0);
    if (argc >= 2 && std::strcmp(argv[1], "say") == 0) {
        const int rc = Say(argv[0], argc, argv);
        if (rc != 2) return rc;
        return ShowUsage(usage, false);
    }
    const bool packs = argc >= 2 && std::strcmp(argv[1], "packs") == 0;
    const bool effects = argc >= 2 && std::strcmp(argv[1], "effects") == 0;
    if (packs || effects) {
        const char* disc = nullptr;
        const char* minipaks = nullptr;
        const char* mode = nullptr;
        const char* out = nullptr;
        bool ok = true;
        for (int i = 2; i < argc; ++i) {
            if (i + 1 < argc && std::strcmp(argv[i], "--disc") == 0) disc = argv[++i];
            else if (packs && i + 1 < argc && std::strcmp(argv[i], "--minipaks") == 0) minipaks = argv[++i];
            else if (i + 1 < argc && std::strcmp(argv[i], "--mode") == 0) mode = argv[++i];
            else if (effects && i + 1 < argc && std::strcmp(argv[i], "--out") == 0) out = argv[++i];
            else ok = false;
        }
        if (ok) return packs ? Packs(argv[0], disc, minipaks, mode) : Effects(argv[0], disc, mode, out);
    }
    return ShowUsage(usage, false);
}
