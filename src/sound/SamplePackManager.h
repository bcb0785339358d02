// Sample packs ("MiniPaks"): files the driver loads from the disc into IOP
// memory, addressed by the sample definitions through a pack id. The
// resident packs ("AllModes") are loaded once at start-up; one set per game
// mode replaces the last (front end, match, special grounds, reward
// matches). A pack whose size the driver does not confirm stops all sound
// for the rest of the run (the busy flag).
#pragma once

#include "sound/SoundRack.h"

#include <cstddef>
#include <cstdint>

class XmlFile;
class XmlNode;
class StreamChannel;

struct SamplePack {
    std::int32_t handle = -1;
    std::uint32_t address = 0;
    std::uint8_t id = 0;
    std::uint8_t resident = 0;
    std::uint32_t size = 0;
    char name[64] = {};
};

// The game modes, by the "Name" of a "GameMode" element.
enum SoundGameMode { kSoundNone = 0, kSoundMenu, kSoundNormal, kSoundSchool, kSoundMuniciple, kSoundJungle,
                     kSoundCircus, kSoundFarm, kSoundToilet, kSoundModes };
const char* SoundGameModeName(int mode);
// -1 for an unknown name.
int SoundGameModeFromName(const char* name);

// What the match set depends on, from outside sound: installed by the game.
namespace SoundMatchLink {
// The game mode of the match about to be built (Normal when none installed).
using ChooseMode = int (*)();
void SetChooser(ChooseMode chooser);
int Choose();
// The mode for a ground of `kind` (special flag) and the reward match's
// enabled rewards, as the game chooses.
int ModeFor(int groundKind, bool specialGround, bool rewardMatch, bool reward24, bool reward23, bool reward25);
}  // namespace SoundMatchLink

class SamplePackManager : public SoundModule {
public:
    static constexpr int kModePacks = 10;
    static constexpr int kMaxResident = 32;
    static constexpr int kTransferBlanks = 500;

    explicit SamplePackManager(const char* folder = "/sound/");
    ~SamplePackManager() override;
    static SamplePackManager* Instance();

    // Set when a pack or a set failed to load; never cleared in a run.
    static bool IsBusy();
    static void SetBusy();
    static void ClearBusyForTest();

    void Initialise() override { LoadConfiguration(); }
    void LoadConfiguration() override;

    // The driver was started anew and holds no pack: every pack is
    // forgotten and the start-up's load made again.
    void ReloadAfterDriverRestart();

    const SamplePack* FindPack(int id) const;
    void LoadGameMode(int mode);
    void LoadMatchSet();
    void UnloadSet(bool leavingMatch = false);
    void LoadFrontEndSet();

    // The pack list read from this compiled image instead of the disc (the
    // caller keeps it); null goes back to the disc.
    static void SetPackListImage(const void* image, std::size_t size);

    // Told of every set change (the mode, its pack count, the busy flag).
    using SetObserver = void (*)(int mode, int packs, bool busy);
    static void SetSetObserver(SetObserver observer);

    int GetMode() const { return m_Mode; }
    int GetResidentCount() const { return m_ResidentCount; }
    const SamplePack& GetResident(int i) const { return m_pResident[i]; }
    int GetModeCount() const { return m_ModeCount; }
    const SamplePack& GetModePack(int i) const { return m_ModePacks[i]; }
    bool IsFrontEnd() const { return m_FrontEnd; }
    const char* GetFile() const { return m_File; }

private:
    void OpenPackList(XmlFile& file) const;
    bool LoadPack(const XmlNode* element, SamplePack& pack);
    void UnloadPack(SamplePack& pack);
    void TransferResident(SamplePack& pack);
    void OnNotice(const void* notice);

    StreamChannel* m_pChannel = nullptr;
    std::uint8_t m_Mode = 0;
    std::uint8_t m_Transfer = 0;
    SamplePack* m_pResident = nullptr;
    int m_ResidentCount = 0;
    SamplePack m_ModePacks[kModePacks];
    std::int32_t m_ModeCount = 0;
    bool m_FrontEnd = false;
    char m_File[128] = {};
};

// A rack module that loads nothing and handles no message.
class ResidentManager : public SoundModule {
public:
    ResidentManager() { SetName("RESIDENTMANAGER"); }
    void Initialise() override { LoadConfiguration(); }
    void LoadConfiguration() override {}
};
