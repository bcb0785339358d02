/*
 * Builds textures from bitmaps, decoded block images or render targets, and gets their texels into
 * video memory before they are drawn. A draw goes through HasPicture and PrepareForDraw, which
 * places a streamed picture with PlaceInStreamingArea and then uploads it through QueueUpload or
 * UploadInline; both end in AddUploadPackets. When a step refuses, the placeholder texture is
 * drawn instead. Textures that share a TextureImage count their uses in it, while each keeps its
 * own registers. The open upload batch, the switch flags and TexManager's half lists are shared by
 * all streamed textures, so placing one can evict others. Sizes and LOD values are derived from
 * the registers and must be computed again after those change.
 */
#include "render/images/Texture.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DmaStream.h"
#include "render/frame/DrawList.h"
#include "render/frame/IPURGBBlockImage.h"
#include "render/images/BitMap.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Bytes in one page of video memory; streaming areas are handed out in whole pages, and layouts
// give their extent as a page count.
constexpr std::uint32_t kTexturePage = 8192;

// Rounds v up to a multiple of a, which must not be zero but need not be a power of two: 8193 with
// a = 8192 gives 16384, while 8192 stays 8192.
std::uint32_t TextureAlignUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

// Twenty-four quadwords of zeros (VIF NOPs): what a batch marker too close
// behind the previous one sends first.
const std::uint8_t* ZeroPad() {
    // Made on the first call and kept for good, because markers in DMA chains refer to it by
    // address.
    static std::uint8_t* s_pad = [] {
        auto* p = static_cast<std::uint8_t*>(MemAlign(64, 24 * 16));
        if (p != nullptr) std::memset(p, 0, 24 * 16);
        return p;
    }();
    return s_pad;
}

// Writes TEXFLUSH, so that later draws do not use texels cached from before an upload. With direct
// the packet is wrapped in a VIF DIRECT, as a draw list needs; an upload stream carries the GIF
// data bare.
void AppendTexFlush(DmaStream& stream, std::uint32_t vif0, std::uint32_t vif1, bool direct) {
    stream.OpenCnt(vif0, vif1);
    if (direct) stream.OpenDirect();
    stream.AppendGifTag(1, true, 0, 1, kGifRegsAd);
    stream.AppendAd(KVO_GS_TEXFLUSH, 0);
    stream.CloseTag();
}

// The wait a pass's first placeholder gets (a harmless REF of nothing).
void WriteFlushTag(std::uint8_t* tag) {
    // The tag transfers zero quadwords, so its own address serves as a valid but unread source.
    // The FLUSHA sits in the second VIF word; the first stays zero, a NOP.
    const std::uint64_t low = kvoDmaTag(kDmaRef, 0, DmaAddressOf(tag));
    const std::uint64_t high = static_cast<std::uint64_t>(kVifFlushA) << 32;
    std::memcpy(tag, &low, 8);
    std::memcpy(tag + 8, &high, 8);
}

}  // namespace

// Hands out page-aligned space in a ring over the two halves, or kVramNone when the area is not
// usable or the request is empty or larger than a half. It knows nothing of what lay there before:
// the caller must evict it.
std::uint32_t StreamingArea::Allocate(std::uint32_t bytes) {
    if (!Usable()) return kVramNone;
    const std::uint32_t size = TextureAlignUp(bytes, kTexturePage);
    // Larger than a half: the halves could not both stay valid.
    if (size == 0 || size > m_Middle - m_Start) return kVramNone;
    // A picture never straddles the middle. With halves of 64 KiB from address 0, a 16 KiB request
    // at 56 KiB would end at 72 KiB, so it starts at 64 KiB; one at 120 KiB would pass 128 KiB, so
    // it wraps to 0.
    std::uint32_t start = TextureAlignUp(m_Current, kTexturePage);
    if (start < m_Middle && start + size > m_Middle)
        start = TextureAlignUp(m_Middle, kTexturePage);
    else if (start + size > m_EndPlus1)
        start = TextureAlignUp(m_Start, kTexturePage);
    // May now equal m_Middle or m_EndPlus1; the next call then starts in the second half or wraps
    // to the start.
    m_Current = start + size;
    return start;
}

// Only an owned bitmap is freed. Block images and render targets belong to the caller and are left
// alone.
TextureImage::~TextureImage() {
    if (m_OwnsImage && m_pImage != nullptr) {
        m_pImage->FreeDeepData();
        delete m_pImage;
    }
}

Texture::Texture(const char* file, const char* name, StreamingClassification texels, StreamingClassification clut,
                 const ShaderTexEnvAttribs* settings, unsigned int mipLevels)
    : m_TexelClass(texels), m_ClutClass(clut) {
    auto* image = new BitMap(true);
    image->InitPim(file);
    // Mipmaps are built only when asked for, when the file brought none of its own, and when there
    // are texels to build them from.
    if (mipLevels != 0 && image->m_MipLevels == 0 && image->m_pTexels != nullptr)
        image->BuildMipMaps(static_cast<int>(mipLevels));
    BuildFrom(image, true, name, settings);
}

// Joins equally sized pictures into one tall image: the first file's header and CLUT, then the
// texels of all frames. Returns false when a file is missing or differs from the first, or when
// the block cannot be allocated or read back as a picture; the loaded files are released either
// way.
bool TextureImage::LoadPimStrip(const char* const* files, int count, BitMap& image) {
    image.FreeDeepData();
    if (files == nullptr || count <= 0) return false;
    struct Loaded {
        void* data;
        std::uint32_t size;
    };
    std::vector<Loaded> loaded;
    auto release = [&loaded] {
        // Files of the in-memory override list are not ours to free.
        if (!IsFileOverrideEnabled())
            for (const Loaded& l : loaded) Free(l.data);
    };
    for (int i = 0; i < count; ++i) {
        std::uint32_t size = 0;
        void* data = files[i] != nullptr ? LoadFile_func(nullptr, files[i], &size) : nullptr;
        if (data == nullptr) {
            release();
            return false;
        }
        loaded.push_back({data, size});
    }
    // The first file's header and CLUT as stored, before checking puts the
    // CLUT into CSM1 order (the joined image does that itself).
    auto* first = static_cast<const std::uint8_t*>(loaded[0].data);
    // Room for the 16-byte header and a CLUT of up to 1024 bytes (256 entries of 4). A shorter
    // file gives a shorter copy, which the headBytes check below turns down.
    std::vector<std::uint8_t> head(first, first + std::min<std::uint32_t>(loaded[0].size, 16 + 1024));
    // Each file must be a usable picture of the first one's size and formats.
    std::vector<const std::uint8_t*> texels;
    BitMap probe(false), one(false);
    bool ok = probe.InitFromPimData(loaded[0].data, loaded[0].size);
    // The first file is checked through probe, which stays as the reference; the others take turns
    // in one. The collected texel pointers point into the loaded files, so those must live until
    // the copy is done.
    for (std::size_t i = 0; ok && i < loaded.size(); ++i) {
        BitMap& b = i == 0 ? probe : one;
        if (i > 0)
            ok = one.InitFromPimData(loaded[i].data, loaded[i].size) && one.m_Width == probe.m_Width &&
                 one.m_Height == probe.m_Height && one.m_PixelFormat == probe.m_PixelFormat &&
                 one.m_ClutFormat == probe.m_ClutFormat && one.m_MipLevels == probe.m_MipLevels;
        if (ok) texels.push_back(b.m_pTexels);
        b.m_pFileBlock = nullptr;  // the files stay ours
    }
    const std::uint32_t clutBytes = probe.m_ClutSize, headBytes = 16 + clutBytes;
    const std::uint32_t frameBytes = probe.TexelBlockBytes();
    // Computed in 64 bits, because the header has only two bytes for the height: a joined height
    // above 65535 is refused instead of being cut off.
    const std::uint64_t height = std::uint64_t(probe.m_Height) * std::uint32_t(count);
    ok = ok && head.size() >= headBytes && height <= 0xFFFF;
    std::uint8_t* block = nullptr;
    const std::uint64_t total = headBytes + std::uint64_t(frameBytes) * std::uint32_t(count);
    if (ok && total <= 0xFFFFFFFFu) block = static_cast<std::uint8_t*>(MemAlign(64, std::size_t(total)));
    if (block != nullptr) {
        std::memcpy(block, head.data(), headBytes);
        // The height is stored low byte first: 16 frames of 256 rows make 4096, or 0x1000, written
        // as 0x00 and 0x10.
        block[8] = std::uint8_t(height);
        block[9] = std::uint8_t(height >> 8);
        if (block[15] == 8) block[15] = 1;  // only the first file's first CLUT is kept
        std::uint8_t* out = block + headBytes;
        // Level by level, then frame by frame, so the result is stored as one tall mipmapped image
        // would be. With 4096 texel bytes per frame, level 0 is read at offset 0, level 1 (1024
        // bytes) at 4096 and level 2 (256 bytes) at 5120 of each file.
        for (std::uint32_t level = 0, bytes = probe.m_TexelSize, offset = 0; level <= probe.m_MipLevels;
             ++level, offset += bytes, bytes >>= 2)
            for (const std::uint8_t* t : texels) {
                std::memcpy(out, t + offset, bytes);
                out += bytes;
            }
    }
    // Not before this point, since the copy above reads straight from the files.
    release();
    if (block == nullptr) return false;
    // The image takes the block over only on success; otherwise it is freed here and the image's
    // pointer cleared, so that it is not freed twice.
    if (image.InitFromPimData(block, std::uint32_t(total))) {
        image.m_pFileBlock = block;  // the image frees the joined block
        image.m_OwnsFileBlock = true;
        return true;
    }
    Free(block);
    image.m_pFileBlock = nullptr;
    return false;
}

// The frames become one image, of which a single frame is the window. When loading fails,
// frameHeight stays 0 and the texture is still built, around whatever the bitmap holds.
Texture::Texture(const char* const* files, int count, const char* name, StreamingClassification texels,
                 StreamingClassification clut, const ShaderTexEnvAttribs* settings, unsigned int mipLevels)
    : m_TexelClass(texels), m_ClutClass(clut) {
    auto* image = new BitMap(true);
    int frameHeight = 0;
    if (TextureImage::LoadPimStrip(files, count, *image)) {
        // Count cannot be zero here, as LoadPimStrip refuses that. Four frames of 64 rows give a
        // height of 256 and a window of 64.
        frameHeight = image->m_Height / count;
        if (mipLevels != 0 && image->m_MipLevels == 0) image->BuildMipMaps(static_cast<int>(mipLevels));
    }
    BuildFrom(image, true, name, settings, frameHeight);
}

// The bitmap stays the caller's and must outlive every texture that shares it.
Texture::Texture(const char* name, BitMap& image, StreamingClassification texels, StreamingClassification clut,
                 const ShaderTexEnvAttribs* settings)
    : m_TexelClass(texels), m_ClutClass(clut) {
    BuildFrom(&image, false, name, settings);
}

// Takes the bitmap over: it is deleted when the last texture using it goes.
Texture::Texture(const char* name, BitMap* image, StreamingClassification texels, StreamingClassification clut,
                 const ShaderTexEnvAttribs* settings)
    : m_TexelClass(texels), m_ClutClass(clut) {
    BuildFrom(image, true, name, settings);
}

// Refers to the caller's block image without owning it. The registers start from the addresses the
// image has now; a later placement goes through SetPlacement.
Texture::Texture(const char* name, IPURGBBlockImage& image, StreamingClassification texels,
                 StreamingClassification clut, const ShaderTexEnvAttribs* settings)
    : m_TexelClass(texels), m_ClutClass(clut) {
    m_pImage = new TextureImage;
    m_pImage->m_pIpuImage = &image;
    if (name != nullptr) std::strncpy(m_pImage->m_Name, name, sizeof m_pImage->m_Name - 1);
    const auto w = static_cast<std::uint16_t>(image.Width()), h = static_cast<std::uint16_t>(image.Height());
    m_pImage->m_Width = m_pImage->m_WindowWidth = w;
    m_pImage->m_Height = m_pImage->m_WindowHeight = h;
    m_pImage->m_TransparencyKind = 5;
    const int psm = static_cast<int>(image.m_PixelFormat);
    // 16-bit decodes have alpha bit 0: shown at 0x80, as the 32-bit ones.
    m_Registers = VramImage(w, h, image.m_TexelAddress, psm, image.m_ClutAddress,
                            IsIndexedPsm(psm) ? KVO_GS_PSMCT16 : 0, 0, 0x80, 0x80, 0);
    // Before RecordLodParameters, which reads L and K back from the TEX1 these settings can
    // change.
    m_Registers.ApplyTexEnv(settings);
    RecordLodParameters();
    UpdateSizes();
}

Texture::Texture(const char* name, RenderTarget& target, StreamingClassification texels,
                 StreamingClassification clut, const ShaderTexEnvAttribs* settings)
    : m_TexelClass(texels), m_ClutClass(clut) {
    m_pImage = new TextureImage;
    m_pImage->m_pRenderTarget = &target;
    if (name != nullptr) std::strncpy(m_pImage->m_Name, name, sizeof m_pImage->m_Name - 1);
    const auto w = static_cast<std::uint16_t>(target.m_Width), h = static_cast<std::uint16_t>(target.m_Height);
    m_pImage->m_Width = m_pImage->m_WindowWidth = w;
    m_pImage->m_Height = m_pImage->m_WindowHeight = h;
    m_pImage->m_TransparencyKind = 5;
    // Starts from the target's own register image, then takes the texel address it has at this
    // moment. No CLUT is placed for a target.
    m_Registers = target.m_Image;
    m_Registers.SetTexelAddress(target.m_TexelAddress);
    m_Registers.SetClutAddress(kVramNone);
    m_Registers.ApplyTexEnv(settings);
    RecordLodParameters();
    UpdateSizes();
}

// A variant shares the picture and its place but has its own sampling settings, so only the
// registers and the values derived from them differ.
Texture::Texture(const Texture& other, const ShaderTexEnvAttribs* settings)
    : m_Registers(other.m_Registers),
      m_pImage(other.m_pImage),
      m_TexelClass(other.m_TexelClass),
      m_ClutClass(other.m_ClutClass),
      m_StreamingArea(other.m_StreamingArea) {
    // Balanced by the decrement in the destructor, which deletes the shared picture at zero.
    ++m_pImage->m_UseCount;
    m_Registers.ApplyTexEnv(settings);
    RecordLodParameters();
    UpdateSizes();
}

// A copy for another streaming area, of which only the low bit counts. The recorded L and K are
// taken over as they are, not read again from TEX1. Parts classed resident keep their address and
// so share the first texture's place.
Texture::Texture(const Texture& other, int streamingArea)
    : m_Registers(other.m_Registers),
      m_L(other.m_L),
      m_K(other.m_K),
      m_pImage(other.m_pImage),
      m_TexelClass(other.m_TexelClass),
      m_ClutClass(other.m_ClutClass),
      m_StreamingArea(streamingArea & 1) {
    ++m_pImage->m_UseCount;
    // A streamed copy is placed in its own area when it is first drawn.
    if (m_TexelClass != kResident) m_Registers.SetTexelAddress(kVramNone);
    if (m_ClutClass != kResident) m_Registers.SetClutAddress(kVramNone);
    UpdateSizes();
}

// Common end of the bitmap constructors. A null image is allowed: the registers keep their
// defaults and HasPicture then answers false, so the placeholder is drawn.
void Texture::BuildFrom(BitMap* image, bool owned, const char* name, const ShaderTexEnvAttribs* settings,
                        int frameHeight) {
    m_pImage = new TextureImage;
    m_pImage->m_OwnsImage = owned ? 1 : 0;
    m_pImage->m_pImage = image;
    if (name != nullptr) std::strncpy(m_pImage->m_Name, name, sizeof m_pImage->m_Name - 1);
    if (image != nullptr) {
        m_pImage->m_Width = image->m_Width;
        m_pImage->m_Height = image->m_Height;
        m_pImage->m_WindowWidth = image->m_Width;
        // For a strip the window is one frame high, so video memory is counted for one frame while
        // m_Height still covers them all.
        m_pImage->m_WindowHeight = frameHeight > 0 ? std::uint16_t(frameHeight) : image->m_Height;
        m_pImage->m_TransparencyKind = image->m_TransparencyKind;
        m_Registers = VramImage(*image, settings, 0, m_pImage->m_WindowHeight);
    }
    RecordLodParameters();
    UpdateSizes();
}

Texture::~Texture() {
    // Out of its area's half lists even when it was marked not resident
    // already: nothing may keep a pointer to it.
    if (m_TexelClass != kResident) TexManager::DeallocateStreamedTexture(this);
    // Needs m_pImage, so it must come before the release below.
    if (m_pImage->m_pImage != nullptr || m_pImage->m_pIpuImage != nullptr || m_pImage->m_pRenderTarget != nullptr)
        MarkNotResident();
    if (--m_pImage->m_UseCount == 0) delete m_pImage;
}

// Keeps TEX1's L (bits 19 and 20) and K (bits 32 to 43) apart from the register. K is a signed
// 12-bit number with four fraction bits: 0xFF0 is 4080, less 4096 gives -16, meaning -1.0.
void Texture::RecordLodParameters() {
    const std::uint64_t tex1 = m_Registers.Tex1();
    m_L = static_cast<std::int16_t>(tex1 >> 19 & 3);
    const int k = static_cast<int>(tex1 >> 32 & 0xFFF);
    m_K = static_cast<std::int16_t>(k >= 0x800 ? k - 0x1000 : k);
}

// Tells whether there is something to draw, wherever it is placed. A render target always counts;
// an indexed bitmap also needs its CLUT, so m_Indexed must be up to date.
bool Texture::HasPicture() const {
    if (GetRenderTarget() != nullptr) return true;
    if (const IPURGBBlockImage* ipu = GetIpuImage())
        return ipu->m_pData != nullptr && ipu->m_Columns != 0 && ipu->m_Rows != 0;
    const BitMap* image = GetBitMap();
    return image != nullptr && image->m_pTexels != nullptr && image->m_Width != 0 && image->m_Height != 0 &&
           (!m_Indexed || image->m_pClut != nullptr);
}

// Recomputes the sizes from the registers and the window; call it after either changes. The size
// table is in nibbles, hence the halving: 64 by 64 texels of 8 bits take 4096 bytes, two further
// mip levels bring the total to 5376, and rounded to whole 128 by 64 pages the first level takes
// 8192.
void Texture::UpdateSizes() {
    const int psm = m_Registers.Psm();
    const int cpsm = m_Registers.ClutPsm();
    const GsPsmInfo* geometry = GsGetPsmInfo(psm);
    const std::uint32_t w = m_pImage->m_WindowWidth, h = m_pImage->m_WindowHeight;
    m_Indexed = IsIndexedPsm(psm) ? 1 : 0;
    m_TexelVramBytes = w * h * gVramNibbleSizeArray[psm] / 2;
    m_TotalVramBytes = 0;
    for (int i = 0; i <= m_Registers.MipLevels(); ++i) m_TotalVramBytes += m_TexelVramBytes >> (2 * i);
    m_TexelVramBytesInPages = 0;
    m_ClutVramBytesInPages = 0;
    if (geometry != nullptr)
        m_TexelVramBytesInPages = TextureAlignUp(w, std::uint32_t(geometry->pageWidth)) *
                                  TextureAlignUp(h, std::uint32_t(geometry->pageHeight)) * gVramNibbleSizeArray[psm] / 2;
    m_ClutMemBytes = 0;
    if (m_Indexed) {
        const std::uint32_t cw = gVramClutDimensionsInPixelsArray[psm][0], ch = gVramClutDimensionsInPixelsArray[psm][1];
        m_TotalVramBytes += ClutVramBytes(psm, cpsm);
        if (const GsPsmInfo* c = GsGetPsmInfo(cpsm))
            m_ClutVramBytesInPages = TextureAlignUp(cw, std::uint32_t(c->pageWidth)) * TextureAlignUp(ch, std::uint32_t(c->pageHeight)) *
                                     gVramNibbleSizeArray[cpsm] / 2;
        m_ClutMemBytes = ClutMemBytes(psm, cpsm);
    }
    // The whole image, not the window: every frame of a strip is held in main memory.
    m_TexelMemBytes = MemBytes(m_pImage->m_Width, m_pImage->m_Height, psm);
}

// Also records the addresses in the shared picture, from where RefreshVramAddresses brings them to
// the other textures that use it. A render target is not told, as it places itself.
void Texture::SetPlacement(std::uint32_t texelAddress, std::uint32_t clutAddress) {
    m_Registers.SetTexelAddress(texelAddress);
    m_Registers.SetClutAddress(clutAddress);
    if (BitMap* image = GetBitMap()) {
        image->m_TexelVramAddress = texelAddress;
        image->m_ClutVramAddress = clutAddress;
    }
    if (IPURGBBlockImage* ipu = GetIpuImage()) ipu->SetPlacement(texelAddress, clutAddress);
}

bool Texture::IsPlaced() const {
    // A target forgotten by its owner's placing code counts as not placed.
    if (const RenderTarget* target = GetRenderTarget(); target != nullptr && !target->IsPlaced()) return false;
    return m_Registers.m_TexelBlock != VramImage::kNoneBlock;
}

// Forgets the place in the registers and in the picture; the texels in main memory stay, so the
// picture can be uploaded again. The half lists are not touched: the caller removes the entry, or
// the next placement in that area drops it.
void Texture::MarkNotResident() {
    if (BitMap* image = GetBitMap()) image->m_TexelVramAddress = image->m_ClutVramAddress = kVramNone;
    if (IPURGBBlockImage* ipu = GetIpuImage()) ipu->ForgetPlacement();
    if (RenderTarget* target = GetRenderTarget(); target != nullptr && target->IsPlaced()) target->ForgetPlacement();
    m_Registers.SetTexelAddress(kVramNone);
    m_Registers.SetClutAddress(kVramNone);
    m_PlacementStamp = kVramNone;
}

// The reverse of SetPlacement: takes the addresses from the shared picture, for when another
// texture's placing has moved it.
void Texture::RefreshVramAddresses(int) {
    if (const BitMap* image = GetBitMap()) {
        m_Registers.SetTexelAddress(image->m_TexelVramAddress);
        m_Registers.SetClutAddress(image->m_ClutVramAddress);
    } else if (const IPURGBBlockImage* ipu = GetIpuImage()) {
        m_Registers.SetTexelAddress(ipu->m_TexelAddress);
        m_Registers.SetClutAddress(ipu->m_ClutAddress);
    } else if (const RenderTarget* target = GetRenderTarget()) {
        m_Registers.SetTexelAddress(target->m_TexelAddress);
        m_Registers.SetClutAddress(target->m_ClutAddress);
    }
    m_PlacementStamp = kVramNone;
}

// Does nothing without a bitmap or for a count below 1.
void Texture::SetMipLevels(int count) {
    BitMap* image = GetBitMap();
    if (image == nullptr || count <= 0) return;
    image->BuildMipMaps(count);
    // The register image is built anew from the bitmap, so the present TEX0 and TEX1 are handed in
    // as settings and the addresses are read first and put back afterwards.
    ShaderTexEnvAttribs settings;
    settings.m_Tex1 = m_Registers.Tex1();
    settings.m_Tex0 = m_Registers.Tex0();
    const std::uint32_t texel = image->m_TexelVramAddress, clut = image->m_ClutVramAddress;
    m_Registers = VramImage(*image, &settings, m_Registers.m_Context, m_pImage->m_WindowHeight);
    SetPlacement(texel, clut);
    RecordLodParameters();
    UpdateSizes();
}

// Reserves room for all mip levels and returns the address; recording it in the texture is left to
// the caller. Levels of 4096, 1024 and 256 bytes add up to 5376 and take one page.
std::uint32_t AllocateTexelsInArena(const Texture& texture, VramArena& arena) {
    std::uint32_t size;
    if (texture.m_Registers.MipLevels() == 0) {
        size = texture.m_TexelVramBytesInPages;
    } else {
        size = 0;
        for (int i = 0; i <= texture.m_Registers.MipLevels(); ++i) size += texture.m_TexelVramBytes >> (2 * i);
        size = TextureAlignUp(size, kTexturePage);
    }
    // Never less than the pages the layout touches.
    size = std::max<std::uint32_t>(size, std::uint32_t(texture.m_Registers.m_Layout.m_PageCount) * kTexturePage);
    return AllocateInArena(arena, size, kTexturePage);
}

// Aligned to 256 bytes, the unit in which the GS addresses a CLUT.
std::uint32_t AllocateClutInArena(const Texture& texture, VramArena& arena) {
    return AllocateInArena(arena, ClutVramBytes(texture.m_Registers.Psm(), texture.m_Registers.ClutPsm()), 256);
}

// A picture its area cannot hold at all draws the placeholder; the first
// refusal says so.
void Texture::ReportRefusal() {
    // A refused texture is tried again at every draw, so without this flag the message would
    // repeat each frame.
    if (m_RefusalReported) return;
    m_RefusalReported = true;
    const StreamingArea& area = TexManager::GetStreamingArea(m_StreamingArea);
    kvoPrintf("texture %s: %u bytes do not fit half of streaming area %d (%u bytes); drawn as the placeholder\n",
              GetName(), unsigned(m_Registers.m_Layout.m_PageCount) * kTexturePage, m_StreamingArea & 1,
              area.Usable() ? unsigned(area.m_Middle - area.m_Start) : 0u);
}

// Finds room in the texture's area and evicts what lay there. Returns -1 when refused, 1 when the
// upload may join the batch already open, and 0 when it needs a batch starting here.
int Texture::PlaceInStreamingArea() {
    StreamingArea& area = TexManager::GetStreamingArea(m_StreamingArea);
    int& flag = gUploadStreamFlags[m_StreamingArea & 1];
    bool switched = false;
    // The first placement after the flag is raised moves on to the other half, so the half just
    // filled stays intact. With m_Current exactly at the middle, only the first half is full, so
    // the second is next. Nothing placed since the start means nothing to leave.
    if (flag) {
        flag = 0;
        if (area.m_Current != area.m_Start) {
            area.m_Current = area.m_Current > area.m_Middle ? area.m_Start : area.m_Middle;
            switched = true;
        }
    }
    const std::uint32_t pages = m_Registers.m_Layout.m_PageCount;
    IPURGBBlockImage* ipu = GetIpuImage();
    // A block image places itself, forgetting its colour table's place: a
    // resident table stays where it was put.
    const std::uint32_t residentClut = ipu != nullptr ? ipu->m_ClutAddress : kVramNone;
    if (ipu != nullptr) ipu->PlaceInStreamingArea(area, pages);
    RenderTarget* target = GetRenderTarget();
    if (target != nullptr) target->PlaceInStreamingArea(area, pages);
    const std::uint32_t texel = ipu != nullptr      ? ipu->m_TexelAddress
                                : target != nullptr ? target->m_TexelAddress
                                                    : area.Allocate(pages * kTexturePage);
    if (texel == kVramNone) {
        ReportRefusal();
        return -1;
    }
    // A streamed CLUT lies with its texels at the layout's offset, rounded down to a 256-byte
    // block: 0x1F80 becomes 0x1F00. A resident one keeps the address recorded for it.
    const std::uint32_t clut =
        m_Indexed && m_ClutClass != kResident ? (texel + m_Registers.m_Layout.m_ClutOffset) & ~255u
        : GetBitMap() != nullptr              ? GetBitMap()->m_ClutVramAddress
                                              : residentClut;
    SetPlacement(texel, clut);
    m_PlacementStamp = area.m_Current;
    // Whatever this picture's pages held before (a streamed, streamed-once
    // or target picture) is resident no longer and is placed again when next
    // drawn; the rest of the area stays.
    const std::uint32_t end = texel + pages * kTexturePage;
    bool overwrote = false;
    // Both halves are searched for pictures whose pages overlap the new ones. Entries no longer
    // placed are dropped on the way.
    for (int h = 0; h < 2; ++h) {
        std::vector<Texture*>& held = TexManager::HalfList(m_StreamingArea, h);
        for (auto it = held.begin(); it != held.end();) {
            Texture* t = *it;
            if (t == this) {
                ++it;
                continue;
            }
            if (!t->IsPlaced()) {
                it = held.erase(it);
                continue;
            }
            const std::uint32_t at = t->m_Registers.m_TexelBlock * 256;
            const std::uint32_t atEnd = at + std::uint32_t(t->m_Registers.m_Layout.m_PageCount) * kTexturePage;
            // Both ranges exclude their end, so a picture that ends where this one starts is kept.
            if (at < end && texel < atEnd) {
                t->MarkNotResident();
                it = held.erase(it);
                overwrote = true;
            } else {
                ++it;
            }
        }
    }
    const int half = texel >= area.m_Middle ? 1 : 0;
    int& last = TexManager::LastHalf(m_StreamingArea);
    // A picture written over pages another one was drawn from needs a batch
    // that starts here, not one started further back.
    const int result = half == last && !switched && !overwrote ? 1 : 0;
    last = half;
    return result;
}

// Makes sure the picture is in video memory, or will be when the list reaches this draw. False
// tells the caller to draw the placeholder. The registers may get new addresses here, so select
// them only afterwards.
bool Texture::PrepareForDraw(DrawList& list, TextureList* textures) {
    if (RenderTarget* target = GetRenderTarget()) {
        // Nothing to upload: placed when needed, then drawn into once a frame.
        if (!IsPlaced()) {
            if (m_TexelClass == kResident || PlaceInStreamingArea() < 0) return false;
            const int half = m_Registers.m_TexelBlock * 256 >= TexManager::GetStreamingArea(m_StreamingArea).m_Middle;
            TexManager::HalfList(m_StreamingArea, half).push_back(this);
        }
        target->AddDrawPacketsOncePerFrame(list, textures);
        return true;
    }
    if (m_TexelClass == kStreamed) {
        if (IsPlaced()) {
            // The place stays the same and only the contents are sent again, so the new batch may
            // start at the placeholder already waiting.
            if (m_NeedsUpload) QueueUpload(list, 2);
            return true;
        }
        const int placed = PlaceInStreamingArea();
        if (placed < 0) return false;
        // A placement result of 1 lets the upload join the open batch (mode 0); 0 asks for a batch
        // that starts at this point of the list (mode 1).
        QueueUpload(list, placed == 1 ? 0 : 1);
        return true;
    }
    // Sent once within the draw list itself, and again only after an eviction.
    if (m_TexelClass == kStreamedOnce) {
        if (IsPlaced()) return true;
        if (PlaceInStreamingArea() < 0) return false;
        UploadInline(list);
        // Listed like a streamed texture, so that a later placement over it
        // makes it upload again instead of drawing another's texels.
        const int half = m_Registers.m_TexelBlock * 256 >= TexManager::GetStreamingArea(m_StreamingArea).m_Middle;
        TexManager::HalfList(m_StreamingArea, half).push_back(this);
        return true;
    }
    // A resident texture is never placed here; until it has been given a place it draws as the
    // placeholder.
    return IsPlaced();
}

// Mode 0 appends to the open batch, mode 1 starts a new one exactly here, and mode 2 starts a new
// one at the pending placeholder, which may lie earlier in the list. The texture must be placed
// already.
void Texture::QueueUpload(DrawList& list, int mode) {
    const int half = m_Registers.m_TexelBlock * 256 >= TexManager::GetStreamingArea(m_StreamingArea).m_Middle ? 1 : 0;
    // Transfers appended to a batch that no marker starts would never run:
    // such a batch is replaced by one that has its marker.
    if (mode == 0 && !(gUploadBatchMarked && gUploadStream.IsOpen())) mode = 2;
    if (mode == 1) {
        // The placement has evicted what this picture writes over. The batch
        // starts here: a placeholder left further back lies before draws that
        // still read those pages (and would see this batch's texels instead).
        while (std::uint8_t* stale = list.TakePendingPlaceholder()) WriteFlushTag(stale);
        // Taken again below as the new batch's marker.
        list.AddPlaceholder();
        mode = 2;
    }
    if (mode == 0) {
        AddUploadPackets(gUploadStream, true);
    } else {
        // 1, 2. A new batch.
        CloseUploadBatch();
        gUploadStream.OpenOnUploadHeap();
        // 3. The pending placeholder becomes the batch marker.
        std::uint8_t* marker = list.TakePendingPlaceholder();
        // A batch that could not be opened, or has overflowed, must not be started; its
        // placeholder becomes a plain wait instead.
        if (marker != nullptr && gUploadStream.IsOpen() && !gUploadStream.Overflowed()) {
            const std::uint32_t start = DmaAddressOf(gUploadStream.m_pStart);
            // Closer than 400 bytes, the earlier marker is changed to send the zero pad. Only its
            // first 8 bytes are rewritten, so the VIF words that name its batch stay as they were.
            if (list.m_pLastBatchMarker != nullptr && marker - list.m_pLastBatchMarker < 25 * 16) {
                const std::uint64_t low = kvoDmaTag(kDmaRef, 24, DmaAddressOf(ZeroPad()));
                std::memcpy(list.m_pLastBatchMarker, &low, 8);
            }
            const std::uint64_t low = kvoDmaTag(kDmaRef, 0, DmaAddressOf(marker));
            // The batch's address travels in the low 16 bits of the two VIF words: a start of
            // 0x00123440 gives 0x07000012 and 0x93003440. The second has the interrupt bit set,
            // which lets the VIF1 handler start the batch at this point.
            const std::uint64_t high = (0x07000000ull | start >> 16) | (0x93000000ull | (start & 0xFFFF)) << 32;
            std::memcpy(marker, &low, 8);
            std::memcpy(marker + 8, &high, 8);
            list.m_pLastBatchMarker = marker;
            ++list.m_UploadCount;
            gUploadBatchMarked = true;
        } else if (marker != nullptr) {
            WriteFlushTag(marker);
        }
        // 4.
        AddUploadPackets(gUploadStream, true);
        // 5.
        AppendTexFlush(list, kVifFlushA, kVifDirect, true);
        // Left after the flush, ahead of the draws that follow, for the next batch to start from.
        list.AddPlaceholder();
    }
    // Resident textures stay out of the half lists, so placements in an area do not evict them.
    if (m_TexelClass != kResident) TexManager::HalfList(m_StreamingArea, half).push_back(this);
}

// Puts the transfer into the draw list, so it runs in order with the draws around it and needs no
// marker.
void Texture::UploadInline(DrawList& list) {
    AddUploadPackets(list, true);
    AppendTexFlush(list, kVifFlushA, kVifDirect, true);
    // The older placeholder becomes a wait and a new one follows the upload, so a later batch
    // starts after this transfer and not before it.
    if (std::uint8_t* first = list.TakePendingPlaceholder()) WriteFlushTag(first);
    list.AddPlaceholder();
    // Uploads appended to the open batch would run at its marker, before
    // this one: the next streamed texture starts a batch of its own here.
    if (gUploadStream.IsOpen() && (gUploadStream.m_UploadCount != 0 || gUploadBatchMarked)) {
        CloseUploadBatch();
        gUploadStream.OpenOnUploadHeap();
    }
    // The next picture is placed after this one in the same half: the halves
    // change with the draw lists, not with each picture (a switch here left
    // room for only two pictures a frame, each overwriting the last but one).
}

// Appends the CLUT, then the window's texels level by level. When nothing can be sent,
// m_UploadCount stays unchanged, which AddTextureUploadPackets relies on.
void Texture::AddUploadPackets(DmaStream& stream, bool noLeadingFlush) const {
    const BitMap* image = GetBitMap();
    const IPURGBBlockImage* ipu = GetIpuImage();
    if (const RenderTarget* target = GetRenderTarget()) {
        target->AddUploadPackets(stream, 0);
        return;
    }
    if ((image == nullptr && ipu == nullptr) || !IsPlaced()) return;
    // A window moved outside the image sends nothing.
    if (m_pImage->m_WindowWidth > m_pImage->m_Width ||
        std::uint32_t(m_pImage->m_WindowY) + m_pImage->m_WindowHeight > m_pImage->m_Height)
        return;
    // Separates this upload from an earlier one in the same stream and restarts the byte count,
    // which runs from the last flush.
    if (!noLeadingFlush && stream.m_UploadCount != 0) {
        AppendTexFlush(stream, kVifNop, kVifNop, false);
        ++stream.m_FlushCount;
        stream.m_ByteCount = 0;
    }
    const int psm = m_Registers.Psm();
    const void* clut = ipu != nullptr ? ipu->m_ColourTable : image->m_pClut;
    const std::uint32_t clutBytes = ipu != nullptr ? sizeof ipu->m_ColourTable : m_ClutMemBytes;
    // Skipped when the CLUT has no place.
    if (m_Indexed && clut != nullptr && m_Registers.m_ClutBlock != VramImage::kNoneBlock)
        AddImageUpload(stream, clut, clutBytes, gVramClutDimensionsInPixelsArray[psm][0],
                       gVramClutDimensionsInPixelsArray[psm][1], m_Registers.m_ClutBlock * 256, m_Registers.ClutPsm(),
                       0, false);
    if (ipu != nullptr) {
        // A block image sends its macroblocks through its own chains.
        ipu->AddUploadPackets(stream);
    } else {
        // The window spans whole rows of the image (a strip's frame): each
        // level's rows from the window's top, sent with the buffer width the
        // level is sampled with.
        const std::uint8_t* texels = image->m_pTexels;
        std::uint32_t w = m_pImage->m_WindowWidth, h = m_pImage->m_WindowHeight, y = m_pImage->m_WindowY;
        std::uint32_t iw = m_pImage->m_Width, ih = m_pImage->m_Height;
        const std::uint32_t base = m_Registers.m_TexelBlock * 256;
        // Halving stops the loop once a side reaches 0, so levels smaller than one texel are not
        // sent.
        for (std::size_t level = 0; level < m_Registers.m_Layout.m_Levels.size() && w != 0 && h != 0; ++level) {
            const VramLayout::Level& l = m_Registers.m_Layout.m_Levels[level];
            // Skips the rows above the window: for the third 64-row frame y is 128 at level 0, 64
            // at level 1 and 32 at level 2.
            AddImageUpload(stream, texels + MemBytes(iw, y, psm), MemBytes(w, h, psm), w, h, base + l.m_Address,
                           psm, 0, false, l.m_Tbw);
            // Steps over the whole image's level, not just the window, since all frames of a level
            // are stored together.
            texels += MemBytes(iw, ih, psm);
            w /= 2;
            h /= 2;
            y /= 2;
            iw /= 2;
            ih /= 2;
        }
    }
    ++stream.m_UploadCount;
    stream.m_ByteCount += m_TotalVramBytes;
}

// Returns false and leaves off the ending when the texture added nothing. Otherwise an empty GIF
// tag closes the chain's data.
bool AddTextureUploadPackets(DmaStream& stream, const Texture& texture) {
    const std::uint32_t before = stream.m_UploadCount;
    texture.AddUploadPackets(stream, true);
    if (stream.m_UploadCount == before) return false;
    stream.OpenCnt(kVifNop, kVifNop);
    stream.AppendGifTag(0, true, 0, 0, 0xF);
    stream.CloseTag();
    return true;
}

// Uploads at once and waits for it to finish, outside the draw list and the batches. The texture
// must have a place already; render targets have nothing to send.
void Texture::UploadNow() {
    if (!HasPicture() || !IsPlaced() || GetRenderTarget() != nullptr) return;
    // The packets reference the texels; a block of their own keeps them
    // clear of the upload batch being built.
    const std::uint32_t bytes = 64 * 16 * (1 + static_cast<std::uint32_t>(m_Registers.m_Layout.m_Levels.size())) +
                                m_TotalVramBytes / (0x7FFF * 16) * 32;
    // Sized at 1024 bytes for each level and for the CLUT, plus 32 bytes for every 0x7FFF
    // quadwords of data, the most one GIF tag can count. A texture of 1 MiB adds 64 bytes.
    auto* block = static_cast<std::uint8_t*>(MemAlign(64, bytes));
    if (block == nullptr) return;
    DmaStream stream;
    stream.Open(block, bytes, nullptr);
    AddTextureUploadPackets(stream, *this);
    std::uint8_t* chain = stream.CloseAsDmaList();
    // Waits before sending, so the channel is idle, and again afterwards, because the transfer
    // reads the block until it ends.
    WaitForGraphicsDma();
    if (chain != nullptr) SendChainOnGif(DmaChainStart(chain));
    WaitForGraphicsDma();
    Free(block);
    if (!m_AlwaysUpload) m_NeedsUpload = 0;
}

void Texture::Draw(DrawList& list, TextureList* textures, int path) {
    DrawWithContext(list, textures, path, m_Registers.m_Context);
}

// Like DrawWithContext, but selects the registers through VU1 memory at vuAddress. Returns 0 when
// neither this texture nor the placeholder can be selected.
int Texture::SelectViaVu1(DrawList& list, TextureList* textures, std::uint32_t vuAddress) {
    if (!HasPicture() || !PrepareForDraw(list, textures)) {
        // The comparison with this ends the recursion when the placeholder itself cannot be drawn.
        Texture* placeholder = TexManager::GetPlaceholder();
        return placeholder != nullptr && placeholder != this ? placeholder->SelectViaVu1(list, textures, vuAddress) : 0;
    }
    if (!m_AlwaysUpload) m_NeedsUpload = 0;
    return m_Registers.SelectViaVu1(list, vuAddress, false);
}

// Selects the texture for the draws that follow, in the given context. The placeholder is selected
// with the same path and context, so the caller need not know that it was substituted.
void Texture::DrawWithContext(DrawList& list, TextureList* textures, int path, int context) {
    Texture* placeholder = TexManager::GetPlaceholder();
    if (!HasPicture() || !PrepareForDraw(list, textures)) {
        if (placeholder != nullptr && placeholder != this) placeholder->DrawWithContext(list, textures, path, context);
        return;
    }
    m_Registers.Select(list, path, context);
    // Cleared only now, since PrepareForDraw reads it to decide on a new upload. With
    // m_AlwaysUpload it is left as it is, so a texture marked for upload is sent again at the next
    // draw.
    if (!m_AlwaysUpload) m_NeedsUpload = 0;
}
