// Pixel expanders: the ways a picture's pixels are kept until they are
// needed. Each takes its stored bytes and expands them into a buffer or a
// bitmap's pixels; expanding returns 1 on success and -1 on failure.
#pragma once

class BitMap;

class PixelExpander {
public:
    virtual ~PixelExpander() = default;
    // The stored bytes (kept by the caller).
    virtual int TakeData(const unsigned char* data, unsigned int bytes) = 0;
    virtual int Expand(unsigned char* buffer, unsigned int length) = 0;
    // Into the bitmap's pixels: all of them, in its format.
    virtual int Expand(BitMap& bitmap);
};

// Pixels kept as they are: nothing to do.
class StoredPixels final : public PixelExpander {
public:
    int TakeData(const unsigned char*, unsigned int) override { return 1; }
    int Expand(unsigned char*, unsigned int) override { return 1; }
    int Expand(BitMap&) override { return 1; }
};

// Run-length bytes: a byte other than 0xFF stands for itself; 0xFF 0xFF is
// one 0xFF; 0xFF n v is n copies of v.
class RunLengthPixels final : public PixelExpander {
public:
    int TakeData(const unsigned char* data, unsigned int bytes) override;
    int Expand(unsigned char* buffer, unsigned int length) override;
    using PixelExpander::Expand;
    // The bytes the stored data expands to.
    unsigned int ExpandedSize() const;

private:
    const unsigned char* m_pData = nullptr;
    unsigned int m_Bytes = 0;
};

// A compressed picture the image unit decodes: into a buffer as 32-bit
// pixels, into a bitmap in the bitmap's format. The decode is queued and
// done by the frame's image-unit Synchronise. The stored bytes must lie in
// the memory the unit reads (the global heap).
class IpuPixels final : public PixelExpander {
public:
    IpuPixels(unsigned int width, unsigned int height) : m_Width(width), m_Height(height) {}
    int TakeData(const unsigned char* data, unsigned int bytes) override;
    int Expand(unsigned char* buffer, unsigned int length) override;
    int Expand(BitMap& bitmap) override;

private:
    const unsigned char* m_pData = nullptr;
    unsigned int m_Bytes = 0;
    unsigned int m_Width, m_Height;
};
