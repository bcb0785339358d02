#include "foundation/BackgroundFileLoad.h"

#include "foundation/FileLoad.h"
#include "foundation/XmlDocument.h"
#include "platform/kernel/Kernel.h"

#include <cstdlib>
#include <new>

namespace {
BackgroundStreamHook s_StreamHook;

struct PartBufferHalf {
    std::uint32_t fill = 0;
    bool inUse = false;
};
std::uint8_t* s_pPartBuffer = nullptr;
PartBufferHalf s_PartHalves[2];
int s_CurrentHalf = 0;
}  // namespace

void CreatePartBuffer()
{
    if (s_pPartBuffer == nullptr) {
        s_pPartBuffer = static_cast<std::uint8_t*>(std::aligned_alloc(64, kPartBufferSize));
    }
    ResetPartBuffer();
}

void FreePartBuffer()
{
    std::free(s_pPartBuffer);
    s_pPartBuffer = nullptr;
    ResetPartBuffer();
}

bool HasPartBuffer() { return s_pPartBuffer != nullptr; }

void ResetPartBuffer()
{
    for (int h = 0; h < 2; ++h) {
        s_PartHalves[h].fill = std::uint32_t(h) * kPartHalf;
        s_PartHalves[h].inUse = false;
    }
    s_CurrentHalf = 0;
}

void FreePartBufferHalf(int half)
{
    if (half < 0 || half > 1) return;
    s_PartHalves[half].inUse = false;
    s_PartHalves[half].fill = std::uint32_t(half) * kPartHalf;
}

bool IsPartBufferHalfFree() { return !s_PartHalves[0].inUse || !s_PartHalves[1].inUse; }

bool IsPartBufferHalfInUse(int half) { return half >= 0 && half <= 1 && s_PartHalves[half].inUse; }

BackgroundFileLoad::~BackgroundFileLoad() { ResumeStreams(); }

XmlDocument* BackgroundFileLoad::GetXml()
{
    if (m_State != STATE_DONE || m_pDestination == nullptr) return nullptr;
    if (m_pDocument == nullptr) {
        m_pDocument = std::make_unique<XmlDocument>();
        m_pDocument->Attach(m_pDestination, m_Size);
    }
    return m_pDocument->RootNode() != nullptr ? m_pDocument.get() : nullptr;
}

void SetBackgroundStreamHook(const BackgroundStreamHook& hook) { s_StreamHook = hook; }

BackgroundFileLoad::BackgroundFileLoad(const char* name) : m_Name(name != nullptr ? name : "") {}

void BackgroundFileLoad::Start()
{
    m_State = STATE_WAITING;
    m_Countdown = kStreamCountdown;
    if (s_StreamHook.suspend != nullptr && !m_bStreamsHeld) {
        s_StreamHook.suspend();
        m_bStreamsHeld = true;
    }
}

void BackgroundFileLoad::ResumeStreams()
{
    if (m_bStreamsHeld && s_StreamHook.resume != nullptr) s_StreamHook.resume();
    m_bStreamsHeld = false;
}

void BackgroundFileLoad::StartRead()
{
    m_BufferHalf = -1;
    if (m_pDestination != nullptr) {
        m_Handle = LoadFileAsyncStart(nullptr, m_Name.c_str(), &m_Size, &m_pDestination, false);
    } else {
        // The part buffer's current half, at its fill offset. A file that
        // does not fit what is left of the half is refused: the read would
        // run into the other half (or past the block).
        PartBufferHalf& half = s_PartHalves[s_CurrentHalf];
        const std::uint32_t size = GetFileSize(m_Name.c_str());
        const std::uint32_t end = std::uint32_t(s_CurrentHalf + 1) * kPartHalf;
        const std::uint32_t rounded = (size + 63u) & ~63u;
        if (s_pPartBuffer == nullptr || half.inUse || size == 0 || rounded > end - half.fill) {
            m_Handle = -1;
        } else {
            void* at = s_pPartBuffer + half.fill;
            m_Handle = LoadFileAsyncStart(nullptr, m_Name.c_str(), &m_Size, &at, false);
            if (m_Handle >= 0) {
                m_pDestination = at;
                m_Size = size;
                half.fill += rounded;
                half.inUse = true;
                m_BufferHalf = s_CurrentHalf;
                s_CurrentHalf ^= 1;
            }
        }
    }
    m_State = m_Handle < 0 ? STATE_FAILED : STATE_READING;
}

bool BackgroundFileLoad::Update(bool force)
{
    // The read starts once the streams are still, or when the countdown ran
    // out (or it is forced).
    if (m_State == STATE_WAITING) {
        const bool still = s_StreamHook.areSuspended == nullptr || s_StreamHook.areSuspended();
        if (force || still || --m_Countdown <= 0) StartRead();
    }
    if (m_State == STATE_READING) {
        const int polled = LoadFileAsyncPoll(m_Handle, nullptr);
        if (polled > 0) {
            m_State = STATE_DONE;
        } else if (polled < 0) {
            m_State = STATE_FAILED;
        }
    }
    if (m_State == STATE_DONE || m_State == STATE_FAILED) ResumeStreams();
    if (m_State == STATE_FAILED && !m_bFailureReported) {
        m_bFailureReported = true;
        return true;
    }
    return m_State == STATE_DONE;
}

void BackgroundFileLoad::WaitForCompletion()
{
    if (m_State != STATE_READING) {
        return;
    }
    while (LoadFileAsyncPoll(m_Handle, nullptr) == 0) {
        // The thread sleeps a little between polls, leaving the core to the
        // disc's own threads.
        kvoDelayThread(50);
    }
}

bool BackgroundFileLoad::UpdateToEnd()
{
    // The read starts at once, not when the sound's streams are still: what
    // waits for it (a match's set piece) is the same heard or not.
    if (Update(true)) {
        return true;
    }
    WaitForCompletion();
    return Update(false);
}

BackgroundFileLoad* CreateBackgroundFileLoad(const char* name, void* destination)
{
    BackgroundFileLoad* load = new (std::nothrow) BackgroundFileLoad(name);
    if (load != nullptr) {
        load->m_pDestination = destination;
        load->Start();
    }
    return load;
}
