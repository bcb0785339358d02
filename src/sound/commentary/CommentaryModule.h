// The commentator: a rack module that plays the speech bank's lines, one at
// a time, on one stream channel. The language's speech pack is loaded into
// the driver's sample area when the module reads its configuration and
// stays there for the rest of the run; a line is a stretch of it.
#pragma once

#include "foundation/StorableHandler.h"
#include "sound/SoundRack.h"
#include "sound/SoundSample.h"
#include "sound/StreamManager.h"

#include <cstdint>

struct SpeechLine;
class SpeechBank;
class SpeechQueue;

// The speech pack as one sample: its handle is the pack's handle in the
// driver (-1 when none is loaded).
class CommentarySpeech : public SoundSample {
public:
    // From the language's COMMENTARY element (null: no speech). `language`
    // names the language file "/sound/<language>Commentary.xml".
    CommentarySpeech() = default;
    ~CommentarySpeech() override;
    CommentarySpeech(const CommentarySpeech&) = delete;
    CommentarySpeech& operator=(const CommentarySpeech&) = delete;

    void Load(const XmlNode* element, const char* language);
    void Unload();

    int GetPlayParameters(int& pitch, int& attack, int& release, int& volume) override;
    int GetPitch() override { return m_SpeechPitch; }
    int GetAttack() override { return m_Attack; }
    int GetRelease() override { return m_Release; }
    int GetVolume() override { return m_Volume; }
    bool IsLooped() const override { return false; }
    int GetLoopCount() const override { return 1; }

    // Whether the element's PakFile may be handed to the IOP: a plain file
    // name, nothing before it and no folder.
    static bool IsPlainPackName(const char* name);

    std::int16_t m_SpeechPitch = 2048, m_Attack = 12, m_Release = 5, m_Volume = 15000;
    std::uint32_t m_LoadedSize = 0;
};

class CommentaryModule : public SoundModule {
public:
    static constexpr const char* kName = "COMMENTARY_MODULE";
    static constexpr const char* kConfigFile = "/sound/Commentary.xml";
    // The one module (null before it is made and after it is destroyed).
    static CommentaryModule* Instance;

    explicit CommentaryModule(const char* configFile = kConfigFile);
    ~CommentaryModule() override;
    CommentaryModule(const CommentaryModule&) = delete;
    CommentaryModule& operator=(const CommentaryModule&) = delete;

    void Initialise() override {}
    void LoadConfiguration() override;
    // Subscribes the message and channel-notice handlers to the rack.
    void Subscribe();
    // Reads the speech bank from the language file and makes it the bank in
    // use. False when the file has no bank.
    bool LoadBank();

    void HandleMessage(const int* message);
    bool OnChannelNotice(const ChannelNotice& notice);
    void PlayLine(SpeechLine* line);
    void SetLevels(int a, int b);
    void StopLine();
    bool IsChannelBusy() const;

    // The language chosen from the game version and the menus' language.
    static void ChooseLanguage(int gameVersion, const char* languageLabel, char* out, int size);
    const char* GetLanguage() const;

    CommentarySpeech& Speech() { return m_Speech; }
    const CommentarySpeech& Speech() const { return m_Speech; }
    SpeechBank* Bank() { return m_pBank; }
    StreamChannel* Channel() const { return m_pChannel; }
    int GetFader() const { return m_Fader; }
    const Pan& GetPan() const { return m_Pan; }
    void SetPitchOverride(int pitch) { m_PitchOverride = pitch; }

    // Made once, in the first match's set-up: the module with its
    // configuration, in the rack with its handlers, and its bank. Later
    // calls keep the first module.
    static CommentaryModule* Create(const char* configFile = kConfigFile);
    // Told when the module is made (the match log).
    using MadeObserver = void (*)(const CommentaryModule& module);
    static void SetMadeObserver(MadeObserver observer);

    // The line that last started, and the entry it came from (the match log).
    const SpeechLine* GetLastLine() const { return m_pLastLine; }

private:
    void OnMessage(const void* message);
    void OnNotice(const void* notice);
    void AllocateChannel();

    char m_ConfigFile[64] = {};
    CommentarySpeech m_Speech;
    Pan m_Pan;
    StreamChannel* m_pChannel = nullptr;
    int m_ChannelIndex = -1;
    int m_Fader = -1;
    int m_PitchOverride = -1;
    SpeechBank* m_pBank = nullptr;
    SpeechQueue* m_pQueue = nullptr;
    const SpeechLine* m_pLastLine = nullptr;
    StorableHandler m_MessageHandler, m_NoticeHandler;
};
