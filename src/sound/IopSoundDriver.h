// The client of the IOP sound driver: the remote-call channel to server
// 0x12345, the batch of 16-bit command words sent once a frame (or at once
// when a caller needs the answer), the decoder of the driver's reply, and
// one operation per opcode. Everything the sound system does ends here.
//
// Voices 0-47; voices 0-8 are the stream voices. A voice's state: 0 free,
// 1 sounding (the last reply said so), 2 start queued, 3 stop queued,
// 4 transient (a stop-queued voice the reply still reports, while decoding).
#pragma once

#include "platform/sif/Sif.h"

#include <cstdint>

class IopSoundDriver {
public:
    static constexpr int kVoices = 48;
    static constexpr int kBatchWords = 1024;
    static constexpr int kReplyBytes = 2048;
    static constexpr int kLastBatchWord = 1023;
    static constexpr int kMaxArguments = 1020;  // what an empty batch holds
    static constexpr int kAnyStreamVoice = 128;
    static constexpr int kBadVoice = -5;
    static constexpr std::uint8_t kNoLink = 255;
    static constexpr std::uint8_t kFixedLink = 99;
    static constexpr int kFlushAttempts = 10;
    static constexpr int kSpinIterations = 10000;
    static constexpr int kStreamBuffers = 9;

    enum VoiceState : std::uint8_t { kFree = 0, kSounding = 1, kStartQueued = 2, kStopQueued = 3, kTransient = 4 };
    enum FlushMode { kWait = 0, kNoWait = 1 };

    struct Voice {
        std::uint8_t state = kFree;
        std::uint8_t streamFlag = 0;
        std::uint8_t keyState = 0;
        std::uint8_t link = kNoLink;
        std::int32_t panGroup = 0;
        std::uint16_t left = 0, right = 0;
        // What the reply delivers besides (kept, not consulted).
        std::uint8_t code = 0;
        std::uint8_t voiceByte = 0;
        std::uint16_t half2 = 0, half8 = 0;
        std::uint8_t byte12 = 0;
        std::uint32_t word4 = 0, word16 = 0, word20 = 0, word24 = 0;
        std::uint32_t perVoiceWord = 0;
    };

    struct PackLoad {
        std::uint8_t low = 0;
        std::uint32_t rest = 0;
        std::uint32_t size = 0;
        std::uint32_t address = 0;
    };

    static IopSoundDriver& Instance();

    // Binds the channel (clearing the voices and the pan groups first).
    // 0, or -1 when the bind fails or the driver never answers.
    int Bind();
    bool IsBound() const { return m_Client.server.load() != nullptr; }

    void BeginCommand(int opcode);
    void AddArgument(int value);
    void AddArgument32(std::int32_t value);
    void AddString(const char* text);
    // -1 with no command open; 1 when the batch had to go first and could
    // not; else the new write index.
    int EndCommand();
    // Sends the batch (kWait: waits for the call; kNoWait: returns at once;
    // here the reply is decoded before either returns). The words the
    // commands took, or -1 when the channel stayed busy or is not bound.
    int Flush(int mode);

    // One operation per opcode; -5 for a voice or slot out of range.
    int PlaySample(int handle, int voice, int left, int right, int pitch, int attack, int release);  // 0
    int Start(int source, int slot, int voice, int left, int right, int pitch, int mode, int attack,
              int release);  // 1: the voice started
    int SetLevels(int voice, int left, int right);   // 2
    int SetPitch(int voice, int pitch);              // 3
    int ReleaseVoice(int voice);                     // 4
    int StopVoice(int voice);                        // 5
    int StartDriver();                               // 7
    int RequestStatus(int echo);                     // 9
    int SetStreamTransfer(int a, int b, int c);      // 12
    int PlaceStreamBuffer(int stream, std::uint32_t address, std::uint32_t size);  // 13
    int SetSampleArea(std::uint32_t address);        // 14
    int SetStreamVoiceCount(int count);              // 16
    int DefineSample(int handle, std::uint32_t address);  // 28
    int LoadPack(int handle, const char* fileName);  // 31
    int ForgetPack(int handle);                      // 32
    int ForgetSample(int handle);                    // 40
    int NamePackSlice(int handle, std::uint32_t offset, std::uint32_t size);  // 41
    int PackTransferred();                           // 60
    int AddToCode(int value, int count);             // 86
    int RequestCode();                               // 87
    int ResetCode();                                 // 88

    // The reply decoder (the call's completion function).
    void DecodeReply();

    // The level sent for a level L under pan group g (0 none, 1-4).
    int GroupLevel(int group, int level, bool right) const;

    const Voice& GetVoice(int voice) const { return m_Voices[voice]; }
    Voice& VoiceRecord(int voice) { return m_Voices[voice]; }
    std::uint32_t GetSerial() const { return m_Serial; }
    std::int32_t GetEcho() const { return m_Echo; }
    void SetEcho(std::int32_t echo) { m_Echo = echo; }
    const PackLoad& GetPackLoad() const { return m_PackLoad; }
    std::uint32_t GetSampleArea() const { return m_SampleAreaPending ? m_PendingSampleArea : m_DriverWords[3]; }
    bool IsCodeReady() const { return m_CodeReady != 0; }
    std::uint32_t GetCode() const { return m_Code; }
    void ClearCode() { m_Code = 0; m_CodeReady = 0; }
    int GetStreamVoiceCount() const { return m_StreamVoices; }
    std::uint32_t GetStreamBufferWord(int array, int stream) const { return m_StreamWords[array][stream]; }
    int GetLastEventKind() const { return m_LastEventKind; }
    int GetLastEventVoice() const { return m_LastEventVoice; }
    int GetWriteIndex() const { return m_WriteIndex; }
    int GetCommandCount() const { return m_CommandCount; }
    bool IsStatusQueued() const { return m_StatusQueued; }
    bool HasFailed() const { return m_Failed; }
    int GetOpenOpcode() const { return m_OpenOpcode; }
    // Commands dropped because the channel stayed busy twice.
    int GetDroppedCommands() const { return m_Dropped; }
    const std::uint16_t* GetBatch() const { return m_Batch; }
    std::uint8_t* ReplyBuffer() { return m_Reply; }
    KvoSifClient& Client() { return m_Client; }

private:
    void QueueStatus(int echo);
    void StartVoiceLevels(Voice& v, int group, int left, int right);
    bool ValidVoice(int voice) const { return voice >= 0 && voice < kVoices; }

    KvoSifClient m_Client;
    alignas(64) std::uint16_t m_Batch[kBatchWords] = {};
    alignas(64) std::uint8_t m_Reply[kReplyBytes] = {};
    int m_WriteIndex = 0;
    int m_CommandCount = 0;
    int m_OpenOpcode = -1;
    std::uint16_t m_Args[kMaxArguments] = {};
    int m_ArgCount = 0;
    bool m_StatusQueued = false;
    bool m_Failed = false;
    int m_Dropped = 0;

    Voice m_Voices[kVoices];
    std::uint16_t m_PanFactors[2][4] = {};
    int m_StreamVoices = 0;

    std::uint32_t m_Serial = 0x1234;
    std::int32_t m_Echo = -1;
    std::uint32_t m_DriverWords[64] = {};  // every status word by offset / 4 up to 252
    std::uint32_t m_StreamWords[4][kStreamBuffers] = {};
    PackLoad m_PackLoad;
    std::uint8_t m_Flags = 0;
    std::uint32_t m_Code = 0;
    std::uint32_t m_CodeReady = 0;
    bool m_SampleAreaPending = false;
    std::uint32_t m_PendingSampleArea = 0;
    int m_LastEventKind = 0;
    int m_LastEventVoice = -1;
};
