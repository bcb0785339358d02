// The sound rack: the switchboard of the sound system. Three handler lists
// carry integer messages (the module list), channel notices and music codes
// to the sound modules; the rack also holds the fader table read from
// "/sound/SoundRackConfig.xml" and sends the driver's batch once a frame.
//
// Every module derives from SoundModule and is reached only through these
// lists (and through Sound::Interface).
#pragma once

#include "foundation/HandlerList.h"

#include <cstdint>

class XmlNode;

class SoundModule {
public:
    static constexpr int kNameBytes = 32;
    virtual ~SoundModule() = default;
    // Called once when the module is added to the rack: subscribes the
    // module's handlers and loads its configuration.
    virtual void Initialise() = 0;
    virtual void LoadConfiguration() = 0;

    const char* GetName() const { return m_Name; }
    void SetName(const char* name);

protected:
    char m_Name[kNameBytes] = {};
};

// A stream channel taken from its owner, or released because its sound ended.
struct ChannelNotice {
    std::int32_t channel;
    const char* moduleName;
};

class SoundRack {
public:
    static constexpr int kMaxFaders = 255;
    static constexpr int kFaderNameBytes = 32;
    static constexpr int kMaxModules = 16;
    static constexpr const char* kConfigFile = "/sound/SoundRackConfig.xml";

    static SoundRack& Instance();

    // Binds and starts the driver, builds the stream manager, reads the
    // faders and subscribes the per-frame send.
    void Init(const char* configFile = kConfigFile);
    void AddModule(SoundModule* module);
    // The "FADER" children of the node: "Name" and "value" each.
    void ReadFaders(const XmlNode* root);

    void PostMessage(int code);
    // Told of each message before the modules get it (a tool's log; null:
    // none), so its line comes before what the modules do with it.
    using MessageObserver = void (*)(int code);
    void SetMessageObserver(MessageObserver observer) { m_MessageObserver = observer; }
    void PostMusic(int code);
    void PostNotice(int channel, const char* moduleName);

    HandlerList& ModuleList() { return m_ModuleList; }
    HandlerList& NoticeList() { return m_NoticeList; }
    HandlerList& MusicList() { return m_MusicList; }

    int GetFaderCount() const { return m_FaderCount; }
    // A fader's value; an index outside the table reads 0.0 (said once).
    float GetFader(int index) const;
    // Stores the value unclamped; an index outside the table is ignored.
    void SetFader(int index, float value);
    const char* GetFaderName(int index) const;
    int FindFader(const char* name) const;

    int GetModuleCount() const { return m_ModuleCount; }
    SoundModule* GetModule(int i) const { return i >= 0 && i < m_ModuleCount ? m_Modules[i] : nullptr; }
    int GetLastSend() const { return m_LastSend; }
    bool IsInitialised() const { return m_Initialised; }

    // Forgets the faders, modules and lists (tests start from a new rack).
    void ResetForTest();

private:
    void OnMessage(const void* message);

    HandlerList m_ModuleList;
    MessageObserver m_MessageObserver = nullptr;
    HandlerList m_NoticeList;
    HandlerList m_MusicList;
    std::uint8_t m_FaderCount = 0;
    float m_FaderValues[kMaxFaders] = {};
    char m_FaderNames[kMaxFaders][kFaderNameBytes] = {};
    SoundModule* m_Modules[kMaxModules] = {};
    int m_ModuleCount = 0;
    int m_LastSend = 0;
    bool m_Initialised = false;
};
