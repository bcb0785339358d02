// Voice chat of a network match: a thread of its own, woken at every
// vertical blank, finds and opens a headset, records speech, compresses it
// into GSM full-rate frames (160 samples -> 33 bytes) and collects them into
// voice packets of up to two frames (66 bytes, 40 ms); it also decodes the
// packets received from the other consoles and plays them. The messages
// take packets out and put packets in under the object's lock.
#pragma once

#include "platform/usb/UsbAudio.h"

#include <atomic>
#include <cstdint>

struct gsm_state;

// The speech codec: GSM 06.10 full rate over a stream of 16-bit samples.
class VoiceCodec {
public:
    static constexpr int kFrameBytes = 320;
    static constexpr int kCodedBytes = 33;

    bool Create();
    void Destroy();
    bool IsCreated() const { return m_Gsm != nullptr; }
    // Encodes whole frames of the stream into the output while it has room
    // for 33 more bytes; *room becomes the bytes written. Bytes that do not
    // complete a frame wait in the partial frame for the next call.
    void Encode(const std::uint8_t* input, int length, std::uint8_t* output, int* room);
    // Decodes 33-byte frames while input remains and the output has room
    // for 320 more bytes; *room becomes the bytes written.
    void Decode(const std::uint8_t* input, int length, std::uint8_t* output, int* room);
    int PartialBytes() const { return m_PartialBytes; }

private:
    gsm_state* m_Gsm = nullptr;
    std::uint8_t m_Partial[kFrameBytes] = {};
    int m_PartialBytes = 0;
};

class VoiceChat {
public:
    static constexpr int kPacketBytes = 66;
    static constexpr int kCaptureBytes = 640;
    static constexpr int kSendSlots = 3;
    static constexpr int kReceiveSlots = 15;
    static constexpr int kPlayAfter = 12;
    static constexpr int kPlaybackLevel = 95;

    static VoiceChat& Get();

    // withThread false: no thread and no vertical-blank wake (a test steps
    // Process itself).
    int Initialise(bool withThread = true);
    void Shutdown();
    bool IsInitialised() const { return m_Initialised; }
    int TakeOutgoingPacket(std::uint8_t* destination, int capacity, int lock);
    int PutIncomingPacket(const std::uint8_t* source, int length, int lock);
    int HasOutgoingPacket();
    // One step of the voice thread (the caller holds the lock or runs alone).
    void Process();

    std::atomic<int> m_Transmit{0};
    int m_Playing = 0;
    int m_Phase = 0;
    int m_CarryFrame = 0;
    VoiceCodec m_Codec;
    std::atomic<int> m_Device{-1};
    LgAudDeviceDesc m_DeviceInfo;
    int m_PlaybackLevel = 0;
    int m_AsyncState = 0;
    std::uint8_t m_CaptureBuffer[kCaptureBytes] = {};
    std::uint8_t m_PlaybackBuffer[kCaptureBytes] = {};
    int m_CaptureLength = 0;
    int m_PlaybackLength = 0;
    std::uint8_t m_SendRing[kSendSlots][kPacketBytes] = {};
    int m_SendLengths[kSendSlots] = {};
    int m_SendRead = 0;
    int m_SendCount = 0;
    std::uint8_t m_ReceiveRing[kReceiveSlots][kPacketBytes] = {};
    int m_ReceiveLengths[kReceiveSlots] = {};
    int m_ReceiveRead = 0;
    int m_ReceiveWrite = 0;

private:
    static void ThreadMain(void* arg);
    static int WakeFromVBlank(int cause);
    void OpenDevice();
    void WaitHeadsetCall();
    void StartCapture();
    void CaptureAndEncode();
    void EncodeFirstFrame();
    void DecodeAndPlay();
    void Lock(int lock);
    void Unlock(int lock);

    bool m_Initialised = false;
    bool m_WithThread = false;
    std::atomic<int> m_Stop{0};
};
