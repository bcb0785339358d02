/*
 * Hands out sample handles from a bit table and turns XML sample definitions into playable
 * samples. Each Read starts from inherited or default values, overrides them from the element, and
 * lets ReadBase find the pack and propose a handle; an effect sample is also checked against its
 * pack and defined in the driver. At play time a list picks a sample, and GetPlayParameters draws
 * its random spreads and returns the handle. The packs must be loaded before samples are read, or
 * the samples get no handle.
 */
#include "sound/SoundSample.h"

#include "foundation/Clock.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/PresentationRandom.h"
#include "sound/IopSoundDriver.h"
#include "sound/SamplePackManager.h"
#include "sound/SoundInterface.h"

#include <cstring>
#include <strings.h>

namespace {
// One bit per handle: handle 19 is bit 3 of byte 2.
std::uint8_t s_HandleBits[8192];
// No free handle lies below this number, so searches can start here. Use moves it on when it takes
// this very handle, and Free lowers it: with the hint at 10, freeing 4 makes 4 the next handle
// given.
int s_Hint = 0;
bool s_SaidFull = false;

bool Bit(int h) { return (s_HandleBits[h >> 3] >> (h & 7)) & 1; }

int FirstClearFrom(int h) {
    while (h <= SampleHandles::kLast && Bit(h)) ++h;
    return h;
}
}  // namespace

void SampleHandles::Clear() {
    std::memset(s_HandleBits, 0, sizeof s_HandleBits);
    s_Hint = 0;
}

// Only proposes a handle. Until Use marks it, another call returns the same number.
int SampleHandles::New() {
    const int h = FirstClearFrom(s_Hint);
    if (h > kLast) {
        if (!s_SaidFull) {
            kvoPrintf("Sound: every sample handle is in use; the sample cannot be played\n");
            s_SaidFull = true;
        }
        return -1;
    }
    s_Hint = h;
    return h;
}

void SampleHandles::Use(int h) {
    if (h < 0 || h > kLast) return;
    s_HandleBits[h >> 3] |= std::uint8_t(1u << (h & 7));
    if (h == s_Hint) s_Hint = FirstClearFrom(h);
}

void SampleHandles::Free(int h) {
    if (h < 0 || h > kLast) return;
    s_HandleBits[h >> 3] &= std::uint8_t(~(1u << (h & 7)));
    if (h < s_Hint) s_Hint = h;
}

bool SampleHandles::IsUsed(int h) { return h >= 0 && h <= kLast && Bit(h); }

int NewSampleHandle() { return SampleHandles::New(); }
void UseSampleHandle(int handle) { SampleHandles::Use(handle); }
void FreeSampleHandle(int handle) { SampleHandles::Free(handle); }

namespace {
// Picks and spreads are presentation: they never draw the match's numbers.
int Draw(int n) { return n > 0 ? int(PresentationRandom::IntFastRand(std::uint32_t(n))) : 0; }

// Returns false and leaves out untouched when the attribute is missing, so callers keep the value
// they had.
bool ReadInt(const XmlNode* element, const char* name, int& out) {
    const XmlNode* a = element ? element->GetAttribute(name) : nullptr;
    if (!a || !a->AttributeValue()) return false;
    out = a->AttributeIntValue();
    return true;
}

// An attribute that is present and not -1.
template <class T>
void Override(const XmlNode* element, const char* name, T& field) {
    int v;
    if (ReadInt(element, name, v) && v != -1) field = T(v);
}
}  // namespace

// The handle stays -1 unless the sample is direct or its pack is loaded, and -1 is what later code
// takes as not playable. The handle is not marked used here. A missing attribute keeps the
// member's earlier value.
void SoundSample::ReadBase(const XmlNode* element, bool direct) {
    m_Handle = -1;
    if (direct) {
        m_Handle = std::int16_t(NewSampleHandle());
        return;
    }
    int v = 0;
    if (ReadInt(element, "MiniPak", v)) m_Pack = std::uint8_t(v);
    if (ReadInt(element, "Size", v)) m_Size = std::uint32_t(v);
    if (ReadInt(element, "Offset", v)) m_Offset = std::uint32_t(v);
    SamplePackManager* packs = SamplePackManager::Instance();
    if (packs && packs->FindPack(m_Pack)) m_Handle = std::int16_t(NewSampleHandle());
}

const XmlNode* SoundXml::Child(const XmlNode* node, const char* name) {
    for (const XmlNode* c = node ? node->FirstChild() : nullptr; c; c = c->NextSibling())
        if (c->NodeName() && strcasecmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

const char* SoundXml::Attribute(const XmlNode* node, const char* name) {
    const XmlNode* a = node ? node->GetAttribute(name) : nullptr;
    return a ? a->AttributeValue() : nullptr;
}

int SoundXml::IntAttribute(const XmlNode* node, const char* name, int fallback) {
    const XmlNode* a = node ? node->GetAttribute(name) : nullptr;
    return a && a->AttributeValue() ? a->AttributeIntValue() : fallback;
}

bool IsDefaultSample(const XmlNode* element) {
    const XmlNode* a = element ? element->GetAttribute("Name") : nullptr;
    return a && a->AttributeValue() && strcasecmp(a->AttributeValue(), "DEFAULT") == 0;
}

// Values that the element does not give, or gives as -1, stay as inherited. A walla stops after
// pitch and volume, whatever chant says; only chants read the loop and probability.
void ReadSampleValues(const XmlNode* element, SampleValues& values, bool chant, bool walla) {
    Override(element, "Pitch", values.pitch);
    Override(element, "PitchRand", values.pitchRand);
    Override(element, "Volume", values.volume);
    Override(element, "VolRand", values.volRand);
    if (walla) return;
    Override(element, "Attack", values.attack);
    Override(element, "AttackRand", values.attackRand);
    Override(element, "Release", values.release);
    Override(element, "ReleaseRand", values.releaseRand);
    if (!chant) return;
    Override(element, "MaxLoop", values.maxLoop);
    Override(element, "Probability", values.probability);
}

// ------------------------------------------------------------ EffectSample

EffectSample::~EffectSample() {
    if (m_Handle >= 0) {
        // The driver forgets the sample before its number is freed, so the number is not given out
        // again while the driver still holds the old definition.
        IopSoundDriver::Instance().ForgetSample(m_Handle);
        FreeSampleHandle(m_Handle);
    }
}

void EffectSample::Apply(const SampleValues& values) {
    m_Values = values;
    m_Pitch = values.pitch;
}

// A DEFAULT element starts from Defaults() instead of the inherited values, and serves only to
// pass its own values on: it returns before anything is defined in the driver.
void EffectSample::Read(const XmlNode* element, const EffectSample* inherited) {
    m_Default = IsDefaultSample(element);
    SampleValues values = (inherited && !m_Default) ? inherited->m_Values : Defaults();
    ReadSampleValues(element, values, false, false);
    Apply(values);
    ReadBase(element, false);
    if (m_Handle < 0 || m_Default) return;
    // The end is summed in 64 bits because 32 could wrap: offset 0xFFFFFFF0 plus size 0x20 would
    // come out as 0x10 and pass the check. A sample that fails sets the busy flag, which stops the
    // guarded sound operations for the rest of the run.
    const SamplePack* pack = SamplePackManager::Instance()->FindPack(m_Pack);
    // A sample must lie wholly inside its pack: one that ends past it would
    // play whatever memory follows.
    if (!pack || std::uint64_t(m_Offset) + m_Size > pack->size) {
        kvoPrintf("Sound: sample at %u+%u lies past its pack %d\n", unsigned(m_Offset), unsigned(m_Size), m_Pack);
        SamplePackManager::SetBusy();
        Sound::Interface::ReportLoadFailure();
        return;
    }
    // Nothing was marked used since ReadBase, so this gives the same number again; it is marked
    // only once the driver has the definition.
    const int handle = NewSampleHandle();
    if (handle < 0) {
        m_Handle = -1;
        return;
    }
    m_Handle = std::int16_t(handle);
    IopSoundDriver::Instance().DefineSample(handle, pack->address + m_Offset);
    UseSampleHandle(handle);
    const int driverPitch = GetDriverPitch();
    // Size times 3 over driver pitch, scaled by FramesPerSecond: size 8000 at pitch 6000 gives 4 *
    // FramesPerSecond. A zero pitch gives 0 instead of a division by zero.
    m_Duration = driverPitch ? float(m_Size) * 3.0f * float(FramesPerSecond) / float(driverPitch) : 0.0f;
}

// A spread only adds to the base: pitch 4000 with spread 100 gives 4000 to 4099. Each call draws
// again, so two calls can differ.
int EffectSample::GetPitch() { return m_Values.pitch + (m_Values.pitchRand > 0 ? Draw(m_Values.pitchRand) : 0); }
int EffectSample::GetAttack() { return m_Values.attack + Draw(m_Values.attackRand); }
int EffectSample::GetRelease() { return m_Values.release + Draw(m_Values.releaseRand); }
int EffectSample::GetVolume() { return m_Values.volume + (m_Values.volRand > 0 ? Draw(m_Values.volRand) : 0); }

int EffectSample::GetPlayParameters(int& pitch, int& attack, int& release, int& volume) {
    pitch = GetPitch();
    attack = GetAttack();
    release = GetRelease();
    volume = GetVolume();
    return m_Handle;
}

// Inherits only from a sample that has a handle; otherwise it starts from Defaults(). Nothing is
// defined in the driver or marked used here.
void CrowdSample::Read(const XmlNode* element, const CrowdSample* inherited) {
    m_Default = IsDefaultSample(element);
    SampleValues values = (inherited && !m_Default && inherited->m_Handle != -1) ? inherited->m_Values : Defaults();
    ReadSampleValues(element, values, false, false);
    Apply(values);
    ReadBase(element, false);
    if (m_Handle < 0 || m_Default) return;
    const int driverPitch = GetDriverPitch();
    m_Duration = driverPitch ? float(m_Size) * 3.0f * float(FramesPerSecond) / float(driverPitch) : 0.0f;
}

// ------------------------------------------------------------- ChantSample

void ChantSample::Read(const XmlNode* element, const ChantSample* inherited) {
    const bool isDefault = IsDefaultSample(element);
    SampleValues values = (inherited && !isDefault) ? inherited->m_Values : Defaults();
    ReadSampleValues(element, values, true, false);
    m_Values = values;
    m_Pitch = values.pitch;
    ReadBase(element, false);
    if (isDefault) return;
    const int driverPitch = GetDriverPitch();
    // Unlike the other samples there is no factor of 3, and a zero pitch gives -1. The size is
    // widened to 64 bits so that the product does not overflow.
    m_Duration = driverPitch ? float(std::int64_t(m_Size) * FramesPerSecond / driverPitch) : -1.0f;
}

int ChantSample::GetPitch() { return m_Values.pitch + (m_Values.pitchRand > 0 ? Draw(m_Values.pitchRand) : 0); }
int ChantSample::GetAttack() { return m_Values.attack + Draw(m_Values.attackRand); }
int ChantSample::GetRelease() { return m_Values.release + Draw(m_Values.releaseRand); }
int ChantSample::GetVolume() { return m_Values.volume + (m_Values.volRand > 0 ? Draw(m_Values.volRand) : 0); }

int ChantSample::GetPlayParameters(int& pitch, int& attack, int& release, int& volume) {
    pitch = GetPitch();
    attack = GetAttack();
    release = GetRelease();
    volume = GetVolume();
    return m_Handle;
}

// ------------------------------------------------------------- WallaSample

void WallaSample::Read(const XmlNode* element, const WallaSample* inherited) {
    // Attack and release cannot come from the element, so they stay as inherited or default. No
    // duration is worked out.
    SampleValues values = (inherited && !IsDefaultSample(element)) ? inherited->m_Values : Defaults();
    ReadSampleValues(element, values, false, true);
    m_Values = values;
    m_Pitch = values.pitch;
    ReadBase(element, false);
}

int WallaSample::GetPitch() { return m_Values.pitch + (m_Values.pitchRand > 0 ? Draw(m_Values.pitchRand) : 0); }
int WallaSample::GetVolume() { return m_Values.volume + (m_Values.volRand > 0 ? Draw(m_Values.volRand) : 0); }

int WallaSample::GetPlayParameters(int& pitch, int& attack, int& release, int& volume) {
    pitch = GetPitch();
    attack = GetAttack();
    release = GetRelease();
    volume = GetVolume();
    return m_Handle;
}

// ------------------------------------------------------------------ lists

SoundSample* SampleList::Pick() {
    if (m_Count == 0 || !m_Samples) return nullptr;
    // A single sample must return here: the loop below rejects the last index and would never end
    // with no other to draw.
    if (m_Count == 1) return m_Samples[0];
    int i;
    do {
        i = Draw(m_Count);
    } while (i == m_Last);
    // Remembered so that the next pick differs: after 2 out of three samples, draws repeat until 0
    // or 1 comes. Two samples therefore alternate.
    m_Last = std::uint8_t(i);
    return m_Samples[i];
}

// The list owns its samples, and deleting one also gives its handle back.
EffectSampleList::~EffectSampleList() {
    for (int i = 0; i < m_Count; ++i) delete m_Samples[i];
    delete[] m_Samples;
}

// Counts first to size the array, and samples past the 255th are not read. Each sample inherits
// from the given one, not from the sample before it. One whose pack is missing is still added,
// with handle -1.
void EffectSampleList::Read(const XmlNode* element, const EffectSample* inherited) {
    if (!element) return;
    int count = 0;
    for (const XmlNode* c = element->FirstChild(); c; c = c->NextSibling())
        if (c->NodeName() && strcasecmp(c->NodeName(), "Sample") == 0) ++count;
    if (count > 255) count = 255;
    m_Samples = new EffectSample*[count ? count : 1];
    m_Count = 0;
    for (const XmlNode* c = element->FirstChild(); c && m_Count < count; c = c->NextSibling()) {
        if (!c->NodeName() || strcasecmp(c->NodeName(), "Sample") != 0) continue;
        EffectSample* sample = new EffectSample;
        sample->Read(c, inherited);
        m_Samples[m_Count++] = sample;
    }
}

// Unlike SampleList::Pick, this may return the same sample twice running.
EffectSample* EffectSampleList::Pick() {
    if (m_Count == 0) return nullptr;
    if (m_Count < 2) return m_Samples[0];
    return m_Samples[Draw(m_Count)];
}
