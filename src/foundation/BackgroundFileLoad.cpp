#include "foundation/BackgroundFileLoad.h"

#include "foundation/FileLoad.h"
#include "platform/kernel/Kernel.h"

#include <new>

namespace {
BackgroundStreamHook s_StreamHook;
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
    m_Handle = m_pDestination != nullptr
                   ? LoadFileAsyncStart(nullptr, m_Name.c_str(), &m_Size, &m_pDestination, false)
                   : -1;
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
