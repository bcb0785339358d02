// A whole-file read that runs while the match goes on: started once, polled
// once per frame by its owner, which keeps the destination and deletes the
// load when it is done.
//
// Before its read the load asks the sound streams to stop (through the stream
// hook the sound system installs) and waits up to kStreamCountdown updates
// for them; the streams go on when the read is over or has failed. With no
// hook the read starts on the first update. A load without a destination
// reads into the cutscene part buffer: a block of two halves of kPartHalf
// bytes that the cutscene streaming fills alternately (made with
// CreatePartBuffer); a file larger than a half, or a load without a
// destination while no part buffer exists or no half is free, fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class XmlDocument;

// What a background load needs of the sound streams.
struct BackgroundStreamHook {
    void (*suspend)() = nullptr;
    bool (*areSuspended)() = nullptr;
    void (*resume)() = nullptr;
};
// Installs the hook (a copy is kept); an empty one removes it.
void SetBackgroundStreamHook(const BackgroundStreamHook& hook);

class BackgroundFileLoad {
public:
    enum State {
        STATE_CREATED = 0,
        STATE_WAITING = 1,  // for the sound streams to stop
        STATE_READING = 2,
        STATE_DONE = 3,
        STATE_FAILED = 4,
    };
    // Frames allowed for the streams to stop before the read starts anyway.
    static constexpr int kStreamCountdown = 120;

    explicit BackgroundFileLoad(const char* name);
    ~BackgroundFileLoad();  // an abandoned load lets the streams go on
    BackgroundFileLoad(const BackgroundFileLoad&) = delete;
    BackgroundFileLoad& operator=(const BackgroundFileLoad&) = delete;

    // Waits for the sound streams (state 1).
    void Start();
    // One step: the read starts once the streams are still (or the
    // countdown ran out, or force is set), then the read is polled. True
    // when the data is in (state 3); a load that could not start or whose
    // read failed answers true once, in state 4.
    bool Update(bool force);
    // Polls until a started read has finished; a load that never started
    // returns at once. The state is not changed.
    void WaitForCompletion();
    // Update, and when the read is still running, waits for it and updates
    // again: the load ends in this call (true as Update answers). For the
    // match engine, where the frame a read ends must depend neither on the
    // host nor on the sound: the read starts without waiting for the streams.
    bool UpdateToEnd();

    void* GetData() const { return m_pDestination; }
    // The compiled XML document over the data, made on the first call; null
    // before the data is in or when it holds no valid document.
    XmlDocument* GetXml();
    int GetState() const { return m_State; }
    std::uint32_t GetSize() const { return m_Size; }
    const std::string& GetName() const { return m_Name; }

    void* m_pDestination = nullptr;
    std::int32_t m_Handle = -1;
    std::uint32_t m_Size = 0;
    std::int32_t m_State = STATE_CREATED;
    std::int32_t m_Countdown = 0;
    std::int32_t m_BufferHalf = -1;

private:
    void StartRead();
    void ResumeStreams();
    std::unique_ptr<XmlDocument> m_pDocument;
    bool m_bFailureReported = false;
    bool m_bStreamsHeld = false;
    std::string m_Name;
};

// A load of the named file into destination (16-byte aligned and large
// enough), already started. The caller deletes it.
BackgroundFileLoad* CreateBackgroundFileLoad(const char* name, void* destination);

// The cutscene part buffer: 163,840 bytes, 64-byte aligned, in two halves.
constexpr std::uint32_t kPartBufferSize = 0x28000;
constexpr std::uint32_t kPartHalf = kPartBufferSize / 2;
// Allocates the block (once) and resets it.
void CreatePartBuffer();
void FreePartBuffer();
bool HasPartBuffer();
// Both halves free with their fill offsets at their first byte; current half 0.
void ResetPartBuffer();
// That half becomes free (a half outside 0-1 is ignored).
void FreePartBufferHalf(int half);
bool IsPartBufferHalfFree();
// Whether the half is in use (tests).
bool IsPartBufferHalfInUse(int half);
