/*
 * Moves speech between a USB headset and two packet rings, one for sending and one for receiving.
 * Each wake of the voice thread runs one Process step, and the steps alternate: one handles the
 * recording, the next plays a received packet or encodes the first half of a recording ahead of
 * time. The headset calls run in the background, one at a time, so a buffer may be touched only
 * after WaitHeadsetCall. The semaphore guards the rings and counters against callers that take or
 * put packets.
 */
#include "Network/VoiceChat.h"

#include "foundation/VBlank.h"
#include "platform/kernel/Kernel.h"

#include <gsm.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kVoiceStackBytes = 3072;
constexpr int kVoicePriority = 31;
constexpr int kVoiceVBlankList = 1;

// Above zero only while the thread or semaphore exists. They are not members because the
// vertical-blank callback receives no object.
int s_VoiceThread = -1;
int s_VoiceSema = -1;
// The voice thread's stack area; its lowest word marks the stack's end.
std::uint32_t s_VoiceStack[kVoiceStackBytes / 4];

}  // namespace

// ---------------------------------------------------------------- codec

bool VoiceCodec::Create()
{
    // An existing codec state is kept; only the waiting partial frame is dropped.
    if (!m_Gsm) m_Gsm = gsm_create();
    m_PartialBytes = 0;
    return m_Gsm != nullptr;
}

void VoiceCodec::Destroy()
{
    if (m_Gsm) gsm_destroy(m_Gsm);
    m_Gsm = nullptr;
    m_PartialBytes = 0;
}

// A null room counts as no room, so only the partial frame fills. If the output is full while a
// whole frame waits, that frame is encoded first by the next call, but input beyond it is not
// taken and the caller is not told. With 640 bytes, an empty partial frame and room for 33, one
// frame is written and the other waits.
void VoiceCodec::Encode(const std::uint8_t* input, int length, std::uint8_t* output, int* room)
{
    const int capacity = room ? *room : 0;
    int written = 0, used = 0;
    length = std::max(0, length);
    while (m_Gsm) {
        // Complete the partial frame from the input.
        const int take = std::min(kFrameBytes - m_PartialBytes, length - used);
        if (take > 0) {
            std::memcpy(m_Partial + m_PartialBytes, input + used, std::size_t(take));
            m_PartialBytes += take;
            used += take;
        }
        if (m_PartialBytes < kFrameBytes || capacity - written < kCodedBytes) break;
        gsm_signal samples[kFrameBytes / 2];
        for (int i = 0; i < kFrameBytes / 2; ++i)
            samples[i] = gsm_signal(std::uint16_t(m_Partial[2 * i] | m_Partial[2 * i + 1] << 8));
        gsm_encode(m_Gsm, samples, output + written);
        written += kCodedBytes;
        m_PartialBytes = 0;
    }
    if (room) *room = written;
}

// 66 bytes become 640, and a tail shorter than 33 bytes is ignored. A frame the codec rejects ends
// the loop, with the frames before it still counted in room.
void VoiceCodec::Decode(const std::uint8_t* input, int length, std::uint8_t* output, int* room)
{
    const int capacity = room ? *room : 0;
    int written = 0;
    for (int at = 0; m_Gsm && at + kCodedBytes <= length && capacity - written >= kFrameBytes; at += kCodedBytes) {
        gsm_signal samples[kFrameBytes / 2];
        gsm_byte frame[kCodedBytes];
        std::memcpy(frame, input + at, kCodedBytes);
        if (gsm_decode(m_Gsm, frame, samples) != 0) break;
        for (int i = 0; i < kFrameBytes / 2; ++i) {
            // Samples go out low byte first, the order in which Encode reads them.
            output[written + 2 * i] = std::uint8_t(std::uint16_t(samples[i]));
            output[written + 2 * i + 1] = std::uint8_t(std::uint16_t(samples[i]) >> 8);
        }
        written += kFrameBytes;
    }
    if (room) *room = written;
}

// ---------------------------------------------------------------- voice chat

VoiceChat& VoiceChat::Get()
{
    static VoiceChat s_Voice;
    return s_Voice;
}

// A caller that already holds the lock passes 0, since waiting again on its own semaphore would
// block it; Unlock must get the same value. Without a semaphore both do nothing.
void VoiceChat::Lock(int lock)
{
    if (lock && s_VoiceSema > 0) kvoWaitSema(s_VoiceSema);
}

void VoiceChat::Unlock(int lock)
{
    if (lock && s_VoiceSema > 0) kvoSignalSema(s_VoiceSema);
}

int VoiceChat::Initialise(bool withThread)
{
    if (m_Initialised) return 1;
    lgAudInit(nullptr, nullptr);
    m_Codec.Create();
    m_Device = -1;
    m_PlaybackLevel = m_AsyncState = m_Phase = 0;
    m_CaptureLength = m_PlaybackLength = 0;
    std::fill(std::begin(m_SendLengths), std::end(m_SendLengths), 0);
    m_SendRead = m_SendCount = 0;
    std::fill(std::begin(m_ReceiveLengths), std::end(m_ReceiveLengths), 0);
    m_ReceiveRead = m_ReceiveWrite = 0;
    m_Transmit = 0;
    m_Playing = m_CarryFrame = 0;
    // The semaphore and the cleared state must be there before the thread starts, because its
    // first step uses both.
    s_VoiceSema = kvoCreateSema(1, 10);
    m_WithThread = withThread;
    // Shutdown leaves this at 1, which would end a new thread at its first wake.
    m_Stop = 0;
    if (withThread) {
        s_VoiceThread = kvoCreateThread(&VoiceChat::ThreadMain, this, kVoicePriority, sizeof s_VoiceStack, "voice");
        if (s_VoiceThread > 0) {
            s_VoiceStack[0] = 0xFFFFFFFFu;
            kvoStartThread(s_VoiceThread);
        }
        AddVBlankCallback(kVoiceVBlankList, &VoiceChat::WakeFromVBlank);
    }
    m_Initialised = true;
    return 1;
}

void VoiceChat::Shutdown()
{
    if (!m_Initialised) return;
    // Taking the lock waits out a running Process step. It is released again before the thread is
    // told to stop, because the thread may itself be waiting for it.
    Lock(1);
    WaitHeadsetCall();
    if (m_WithThread) RemoveVBlankCallback(kVoiceVBlankList, &VoiceChat::WakeFromVBlank);
    Unlock(1);
    if (m_WithThread && s_VoiceThread > 0) {
        m_Stop = 1;
        kvoWakeupThread(s_VoiceThread);
        kvoDeleteThread(s_VoiceThread);
    }
    s_VoiceThread = -1;
    // Goes only after the thread, which takes it around every step.
    if (s_VoiceSema > 0) kvoDeleteSema(s_VoiceSema);
    s_VoiceSema = -1;
    m_Codec.Destroy();
    if (m_Device >= 0) lgAudClose(m_Device);
    lgAudDeInit();
    m_Device = -1;
    m_Transmit = 0;
    m_Initialised = false;
}

void VoiceChat::ThreadMain(void* arg)
{
    auto* self = static_cast<VoiceChat*>(arg);
    for (;;) {
        kvoSleepThread();
        // Tested before the lock is taken, so a stopping thread does no further headset work.
        if (self->m_Stop) return;
        self->Lock(1);
        self->Process();
        self->Unlock(1);
    }
}

int VoiceChat::WakeFromVBlank(int)
{
    if (s_VoiceThread > 0) kvoiWakeupThread(s_VoiceThread);
    return 0;
}

void VoiceChat::Process()
{
    // Preset to a value other than 1, so that a headset is searched for only when the call itself
    // reports 1.
    int hint = 2;
    lgAudEnumHint(&hint);
    if (hint == 1) OpenDevice();
    if (m_Device < 0 || !m_Codec.IsCreated()) return;
    if (m_Phase == 0) {
        if (m_Transmit)
            CaptureAndEncode();
        else
            StartCapture();
        m_Phase = 1;
        return;
    }
    // Playback comes before early encoding. Nothing is lost by that: CaptureAndEncode then encodes
    // the whole recording in one go.
    if (m_Playing) {
        if (m_PlaybackLevel != kPlaybackLevel) {
            lgAudSetPlaybackLevel(m_Device, 0, kPlaybackLevel);
            m_PlaybackLevel = kPlaybackLevel;
        }
        DecodeAndPlay();
    } else if (m_Transmit) {
        EncodeFirstFrame();
    }
    m_Phase = 0;
}

void VoiceChat::OpenDevice()
{
    if (m_Device >= 0) {
        lgAudClose(m_Device);
        m_Device = -1;
    }
    // A pending call belonged to the device just closed and must not be waited for on the new one.
    m_AsyncState = 0;
    LgAudOpenParam param;
    param.mode = 3;
    param.recording = LgAudFormat{1, 16, 8000, 200};
    param.playback = LgAudFormat{1, 16, 8000, 200};
    // The first device that opens is used. If none does, m_Device stays -1 and Process returns
    // early until a later hint.
    for (int index = 0; lgAudEnumerate(index, &m_DeviceInfo) == 0; ++index) {
        int handle = -1;
        if (lgAudOpen(index, &param, &handle) != 0) continue;
        lgAudSetRecordingLevel(handle, 0, 65);
        lgAudSetPlaybackLevel(handle, 0, kPlaybackLevel);
        m_PlaybackLevel = kPlaybackLevel;
        lgAudStartRecording(handle);
        lgAudStartPlayback(handle);
        m_Device = handle;
        return;
    }
}

void VoiceChat::WaitHeadsetCall()
{
    if (m_AsyncState != 0 && m_Device >= 0) lgAudWait(m_Device, 1);
    m_AsyncState = 0;
}

void VoiceChat::StartCapture()
{
    WaitHeadsetCall();
    // Set to the buffer's size before the call and read as the recorded length once the call has
    // finished, so it must not be used in between.
    m_CaptureLength = kCaptureBytes;
    lgAudARead(m_Device, 1, m_CaptureBuffer, &m_CaptureLength);
    m_AsyncState = 1;
}

void VoiceChat::CaptureAndEncode()
{
    // With all send slots taken no new recording starts; the present one stays in its buffer and
    // is encoded once a slot is free.
    if (m_SendCount >= kSendSlots) return;
    WaitHeadsetCall();
    const int length = std::clamp(m_CaptureLength, 0, kCaptureBytes);
    int packet = 0;
    // The first 320 bytes are already encoded at the start of this slot, so only the rest follows,
    // 33 bytes further on. A full recording of 640 bytes gives 33 + 33 = 66.
    if (m_CarryFrame) {
        int room = VoiceCodec::kCodedBytes;
        const int rest = std::max(0, length - VoiceCodec::kFrameBytes);
        m_Codec.Encode(m_CaptureBuffer + VoiceCodec::kFrameBytes, rest, m_SendRing[m_SendCount] + VoiceCodec::kCodedBytes,
                       &room);
        m_CarryFrame = 0;
        packet = room + VoiceCodec::kCodedBytes;
    } else {
        int room = kPacketBytes;
        m_Codec.Encode(m_CaptureBuffer, length, m_SendRing[m_SendCount], &room);
        packet = room;
    }
    if (packet != 0) {
        m_SendLengths[m_SendCount] = packet;
        ++m_SendCount;
    }
    StartCapture();
}

void VoiceChat::EncodeFirstFrame()
{
    if (m_SendCount >= kSendSlots) return;
    WaitHeadsetCall();
    // A recording of one frame or less is left whole for CaptureAndEncode.
    if (m_CaptureLength <= VoiceCodec::kFrameBytes) return;
    int room = VoiceCodec::kCodedBytes;
    m_Codec.Encode(m_CaptureBuffer, VoiceCodec::kFrameBytes, m_SendRing[m_SendCount], &room);
    m_CarryFrame = 1;
}

void VoiceChat::DecodeAndPlay()
{
    // An empty slot means playback has caught up. Both indices return to 0, so playing resumes
    // only after another 12 packets, up to 480 ms of speech, have gathered.
    if (m_ReceiveLengths[m_ReceiveRead] == 0) {
        std::fill(std::begin(m_ReceiveLengths), std::end(m_ReceiveLengths), 0);
        m_ReceiveRead = m_ReceiveWrite = 0;
        m_Playing = 0;
        return;
    }
    // The playback buffer may still be in use by the previous write, so decoding into it has to
    // wait.
    WaitHeadsetCall();
    int room = kCaptureBytes;
    m_Codec.Decode(m_ReceiveRing[m_ReceiveRead], m_ReceiveLengths[m_ReceiveRead], m_PlaybackBuffer, &room);
    m_ReceiveLengths[m_ReceiveRead] = 0;
    m_PlaybackLength = std::min(room, kCaptureBytes);
    WaitHeadsetCall();
    lgAudAWrite(m_Device, 0, m_PlaybackBuffer, m_PlaybackLength);
    m_AsyncState = 2;
    m_ReceiveRead = (m_ReceiveRead + 1) % kReceiveSlots;
}

int VoiceChat::TakeOutgoingPacket(std::uint8_t* destination, int capacity, int lock)
{
    Lock(lock);
    int result = 0;
    const int length = m_SendLengths[m_SendRead];
    if (length != 0) {
        // A packet that does not fit is dropped and 0 returned, so it cannot block those behind
        // it.
        if (capacity >= length) {
            std::memcpy(destination, m_SendRing[m_SendRead], std::size_t(length));
            result = length;
        }
        m_SendLengths[m_SendRead] = 0;
        ++m_SendRead;
        // The slots are not used in a circle: filling starts again at slot 0 once the last filled
        // one is taken.
        if (m_SendRead >= kSendSlots || m_SendLengths[m_SendRead] == 0) {
            m_SendRead = 0;
            // A first half may already lie in the next slot to fill. With m_SendCount at 2 it is
            // in slot 2 and moves to slot 0, where its second half will be written.
            if (m_CarryFrame && m_SendCount != 0 && m_SendCount < kSendSlots)
                std::memmove(m_SendRing[0], m_SendRing[m_SendCount], VoiceCodec::kCodedBytes);
            m_SendCount = 0;
        }
    }
    Unlock(lock);
    return result;
}

int VoiceChat::PutIncomingPacket(const std::uint8_t* source, int length, int lock)
{
    if (length <= 0 || length > kPacketBytes || source == nullptr) return 0;
    Lock(lock);
    int result = 0;
    // A length of 0 marks a free slot, which is why empty packets are refused above. When the ring
    // is full the new packet is refused, not the oldest.
    if (m_ReceiveLengths[m_ReceiveWrite] == 0) {
        std::memcpy(m_ReceiveRing[m_ReceiveWrite], source, std::size_t(length));
        m_ReceiveLengths[m_ReceiveWrite] = length;
        m_ReceiveWrite = (m_ReceiveWrite + 1) % kReceiveSlots;
        // The write index equals the number of packets gathered, as both indices were 0 when
        // playing stopped.
        if (!m_Playing && m_ReceiveWrite >= kPlayAfter) m_Playing = 1;
        result = length;
    }
    Unlock(lock);
    return result;
}

// Takes the lock itself, so it must not be called by a holder of the lock.
int VoiceChat::HasOutgoingPacket()
{
    Lock(1);
    const int has = m_SendLengths[m_SendRead] != 0 ? 1 : 0;
    Unlock(1);
    return has;
}
