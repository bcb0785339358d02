// Sample definitions: where a sound's data lies (a sample pack and an
// offset, or a resident sample defined on the IOP) and how it is played
// (pitch, attack, release and volume, each with an optional random spread).
// One family per kind of sound fixes the defaults; sample lists hold the
// alternatives of one sound. Also the allocator of the driver's sample
// handles.
#pragma once

#include <cstdint>

class XmlNode;

// Driver sample handles: a bitmap with a next-free hint. Handles are kept in
// signed 16 bits, so the allocator gives out 0-32,767 and -1 when full.
namespace SampleHandles {
constexpr int kLast = 32767;
void Clear();
// The first free handle from the hint upward (not yet marked), or -1.
int New();
void Use(int handle);
void Free(int handle);
bool IsUsed(int handle);
}  // namespace SampleHandles

int NewSampleHandle();
void UseSampleHandle(int handle);
void FreeSampleHandle(int handle);

class SoundSample {
public:
    SoundSample() = default;
    virtual ~SoundSample() = default;

    // Reads the pack, size and offset (unless direct: then the handle is a
    // new one at once). The handle stays -1 when the pack is not known.
    void ReadBase(const XmlNode* element, bool direct);

    virtual int GetPlayParameters(int& pitch, int& attack, int& release, int& volume) = 0;
    virtual float GetDuration() const { return m_Duration; }
    virtual int GetPitch() { return m_Pitch; }
    virtual int GetAttack() = 0;
    virtual int GetRelease() = 0;
    virtual int GetVolume() = 0;
    virtual bool IsLooped() const = 0;
    virtual int GetDriverPitch() const { return int(m_Pitch * 6.15f); }
    virtual int GetLoopCount() const { return 1; }

    float m_Duration = 0.0f;
    std::int16_t m_Handle = -1;
    std::uint8_t m_Pack = 0;
    std::int16_t m_Pitch = 0;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Offset = 0;
};

// What the families share: values with spreads.
struct SampleValues {
    std::int16_t pitch = 1881;
    std::int16_t pitchRand = 0;
    std::uint8_t attack = 4, attackRand = 0;
    std::uint8_t release = 16, releaseRand = 0;
    std::int16_t volume = 12288, volRand = 0;
    std::uint8_t maxLoop = 6, probability = 80;
};

// The sound files' element walk: the first child of that name (any case),
// an attribute's text (null when absent); a null node has neither.
namespace SoundXml {
const XmlNode* Child(const XmlNode* node, const char* name);
const char* Attribute(const XmlNode* node, const char* name);
// The attribute's number, or `fallback` when the node or the attribute is
// missing.
int IntAttribute(const XmlNode* node, const char* name, int fallback);
}  // namespace SoundXml

// Whether the element's "Name" is "DEFAULT" (any case).
bool IsDefaultSample(const XmlNode* element);
// The element's values over `base`: an absent attribute, or -1, keeps it.
void ReadSampleValues(const XmlNode* element, SampleValues& values, bool chant, bool walla);

class EffectSample : public SoundSample {
public:
    static SampleValues Defaults() { return SampleValues{}; }
    EffectSample() { Apply(Defaults()); }
    ~EffectSample() override;
    EffectSample(const EffectSample&) = delete;
    EffectSample& operator=(const EffectSample&) = delete;

    // Reads a "Sample" element over `inherited` (the module's DEFAULT, or
    // null for the family defaults) and defines it on the IOP.
    void Read(const XmlNode* element, const EffectSample* inherited);

    int GetPlayParameters(int& pitch, int& attack, int& release, int& volume) override;
    int GetPitch() override;
    int GetAttack() override;
    int GetRelease() override;
    int GetVolume() override;
    bool IsLooped() const override { return false; }
    int GetLoopCount() const override { return 1; }

    void Apply(const SampleValues& values);
    SampleValues m_Values;
    bool m_Default = false;
};

class CrowdSample : public EffectSample {
public:
    static SampleValues Defaults() {
        SampleValues v;
        v.volume = 14000;
        return v;
    }
    CrowdSample() { Apply(Defaults()); }
    void Read(const XmlNode* element, const CrowdSample* inherited);
    int GetLoopCount() const override { return 0; }
};

class ChantSample : public SoundSample {
public:
    static SampleValues Defaults() {
        SampleValues v;
        v.pitch = 3763;
        v.attack = 50;
        v.release = 15;
        v.volume = 12000;
        return v;
    }
    ChantSample() { m_Values = Defaults(); m_Pitch = m_Values.pitch; }
    void Read(const XmlNode* element, const ChantSample* inherited);
    int GetPlayParameters(int& pitch, int& attack, int& release, int& volume) override;
    int GetPitch() override;
    int GetAttack() override;
    int GetRelease() override;
    int GetVolume() override;
    bool IsLooped() const override { return m_Values.maxLoop > 1; }
    int GetLoopCount() const override { return m_Values.maxLoop < 1 ? 1 : m_Values.maxLoop; }
    SampleValues m_Values;
};

class WallaSample : public SoundSample {
public:
    static SampleValues Defaults() {
        SampleValues v;
        v.pitch = 3763;
        v.volume = 14000;
        return v;
    }
    WallaSample() { m_Values = Defaults(); m_Pitch = m_Values.pitch; }
    void Read(const XmlNode* element, const WallaSample* inherited);
    int GetPlayParameters(int& pitch, int& attack, int& release, int& volume) override;
    int GetPitch() override;
    int GetAttack() override { return m_Attack; }
    int GetRelease() override { return m_Release; }
    int GetVolume() override;
    bool IsLooped() const override { return true; }
    int GetLoopCount() const override { return -1; }
    SampleValues m_Values;
    // From the walla module.
    int m_Attack = 0, m_Release = 0;
};

// A sound with alternatives: a random pick, never the same twice running.
class SampleList {
public:
    SampleList() = default;
    SampleList(SoundSample** samples, int count) : m_Samples(samples), m_Count(std::uint8_t(count)) {}
    SoundSample* Pick();
    SoundSample** m_Samples = nullptr;
    std::uint8_t m_Count = 0;
    std::uint8_t m_Last = 0;
};

// The effect samples of one element's "Sample" children; a random pick,
// repeats allowed. Destroying the list forgets every handle.
class EffectSampleList {
public:
    EffectSampleList() = default;
    virtual ~EffectSampleList();
    EffectSampleList(const EffectSampleList&) = delete;
    EffectSampleList& operator=(const EffectSampleList&) = delete;

    // Reads every "Sample" child of the element over `inherited`.
    void Read(const XmlNode* element, const EffectSample* inherited);
    EffectSample* Pick();
    EffectSample* Get(int i) const { return i >= 0 && i < m_Count ? m_Samples[i] : nullptr; }
    int GetCount() const { return m_Count; }

    EffectSample** m_Samples = nullptr;
    std::uint8_t m_Count = 0;
    std::int32_t m_Word = -1;
};
