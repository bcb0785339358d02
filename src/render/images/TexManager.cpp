/*
 * Keeps the registry of textures and shares out video memory among them. An id is an index into
 * s_Slots, and a slot holds one texture followed by its variants. Adding a texture constructs it,
 * usually places its resident parts in an arena and queues them, then registers it;
 * UploadPendingTextures later sends the queue. Init must run before SetVramLayout, which rewinds
 * the arenas to the starts Init recorded and carves the streaming areas out of the texture arena.
 * The weather tint and the level-of-detail bias are applied by walking the registered textures.
 */
#include "render/images/TexManager.h"

#include "foundation/FileLoad.h"
#include "foundation/InterruptServices.h"
#include "platform/gs/GsMemory.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/IPURGBBlockImage.h"
#include "render/images/RenderTarget.h"
#include "render/frame/View.h"
#include "render/images/BitMap.h"
#include "render/images/ClutTint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>

TexManager::WeatherTint TexManager::m_WeatherTint;
int TexManager::m_TintApplications = 0;
// Stamped on each texture as it is registered, and what RemoveTexGroup later matches.
int TexManager::m_CurrentTexGroupId = -1;
// Lasts for one UpdateLodBias call, which clears it.
bool TexManager::ms_LodOverride = false;
int TexManager::ms_LodOverrideExempt = -1;
StreamingArea TexManager::ms_Areas[2];
int TexManager::ms_LastHalf[2] = {0, 0};
// Indexed by area, then by half. The lists do not own their textures.
std::vector<Texture*> TexManager::ms_HalfLists[2][2];
Texture* TexManager::ms_pPlaceholder = nullptr;

namespace {

constexpr std::uint32_t kPage = 8192;
constexpr int kReservedSlots = 1024;

// The first texture gives the slot its name and is the one lookups return; the rest are variants.
// An empty list marks the id as free.
struct Slot {
    std::vector<Texture*> textures;
    bool Free() const { return textures.empty(); }
};

struct Alias {
    char name[TexManager::kAliasNameBytes];
    int id;
};

// The registry lives as long as the program: a run that ends with textures
// loaded (the console's relaunch ends it from the front end) leaves them
// reachable rather than half torn down by the exit.
std::vector<Slot>& s_Slots = *new std::vector<Slot>;
// The most recently freed id is reused first, so an id kept after RemoveTex may come to mean a
// different texture.
std::vector<int> s_FreeIds;
Alias s_Aliases[TexManager::kAliases] = {};
// Searches stop at this mark. Entries below it may be empty after a removal and are filled again
// before the mark moves up.
int s_AliasHighWater = 0;
// Textures waiting for UploadPendingTextures. These are plain pointers, so DestroySlot takes a
// texture out before deleting it.
std::vector<Texture*>& s_Pending = *new std::vector<Texture*>;
std::vector<Texture*>& s_Mipmapped = *new std::vector<Texture*>;
TexManager::WeatherTint s_LastTint;

std::uint32_t AlignUp(std::uint32_t v, std::uint32_t a) { return (v + a - 1) / a * a; }

// These formats keep their texels in the top bits of 32-bit pixels and so can share pages with a
// 24-bit picture, which is why PlaceResident tries a separate arena for them first.
bool IsHFormat(int psm) { return psm == KVO_GS_PSMT8H || psm == KVO_GS_PSMT4HL || psm == KVO_GS_PSMT4HH; }

void Erase(std::vector<Texture*>& list, const Texture* t) { list.erase(std::remove(list.begin(), list.end(), t), list.end()); }

// An 8 x 8 checker of magenta and black.
BitMap* MakePlaceholderImage() {
    auto* image = new BitMap(true);
    image->m_Width = image->m_Height = 8;
    image->m_PixelFormat = KVO_GS_PSMCT32;
    image->m_ClutFormat = 0xFF;
    image->AllocateTextureData();
    image->m_TexelSize = MemBytes(8, 8, KVO_GS_PSMCT32);
    if (image->m_pTexels != nullptr)
        for (int i = 0; i < 64; ++i) {
            // Lit where column plus row is odd: pixel 1 is magenta, pixel 9, one row down, is
            // black.
            const bool on = ((i & 7) + (i >> 3)) & 1;
            std::uint8_t* p = image->m_pTexels + i * 4;
            p[0] = on ? 0xFF : 0;
            p[1] = 0;
            p[2] = on ? 0xFF : 0;
            // On this graphics chip an alpha of 0x80 stands for 1.0.
            p[3] = 0x80;
        }
    return image;
}

}  // namespace

void TexManager::Init(std::uint32_t texArenaStart, std::uint32_t hStart, std::uint32_t hSize) {
    // The arenas are about to restart from their beginnings, so no placement made in them may
    // outlive this.
    RemoveAllTextures();
    if (s_Slots.capacity() < kReservedSlots) s_Slots.reserve(kReservedSlots);
    s_Mipmapped.reserve(kReservedSlots);
    const std::uint32_t start = AlignUp(texArenaStart, kPage);
    gTextureArena = VramArena{start, start, kClutArenaStart + 1, start};
    gClutArena = VramArena{kClutArenaStart, kClutArenaStart, kVramTop + 1, kClutArenaStart};
    gHFormatArena = VramArena{hStart, hStart, hStart + hSize, hStart};
    // The placeholder lives below the arena's start, so layout changes keep it.
    delete ms_pPlaceholder;
    ms_pPlaceholder = new Texture("placeholder", MakePlaceholderImage(), Texture::kResident, Texture::kResident, nullptr);
    const std::uint32_t texel = AllocateTexelsInArena(*ms_pPlaceholder, gTextureArena);
    if (texel != kVramNone) {
        ms_pPlaceholder->SetPlacement(texel, kVramNone);
        gTextureArena.m_Start = gTextureArena.m_Mark = gTextureArena.m_Next;
        ms_pPlaceholder->UploadNow();
    }
}

// The order sets the priority: the streaming areas take their pages first and resident textures
// get what is left. In mode 0 the second area claims the whole remainder of the texture arena.
// Modes other than 0 and 1 change nothing.
void TexManager::SetVramLayout(int mode) {
    if (mode != 0 && mode != 1) return;
    gTextureArena.m_Next = gTextureArena.m_Mark = gTextureArena.m_Start;
    gClutArena.m_Next = gClutArena.m_Mark = gClutArena.m_Start;
    SetStreamingLayout(mode);
    gTextureArena.m_Mark = gTextureArena.m_Next;
    gClutArena.m_Mark = gClutArena.m_Next;
    PlaceUnplacedResidents();
}

void TexManager::PlaceUnplacedResidents() {
    for (Slot& slot : s_Slots) {
        if (slot.Free()) continue;
        Texture* first = slot.textures.front();
        // Testing the first texture is enough, because its variants use the same image and receive
        // its addresses below.
        if (first->m_TexelClass != Texture::kResident || first->IsPlaced() || !first->HasPicture()) continue;
        BitMap* image = first->GetBitMap();
        if (image == nullptr) continue;
        PlaceResident(first);
        if (!first->IsPlaced()) continue;
        for (Texture* variant : slot.textures)
            if (variant != first) variant->SetPlacement(image->m_TexelVramAddress, image->m_ClutVramAddress);
    }
}

void TexManager::InitStreamingLayout() { SetStreamingLayout(0); }

void TexManager::SetStreamingLayout(int mode) {
    static const int kAreas[2][2] = {{0, 1}, {1, 0}};
    // Each size belongs to the area at the same position in kAreas, not to the area of that index:
    // in mode 1, area 1 gets 0x40000 bytes first and area 0 then gets 0x80000. A size of 0 means
    // all that is left.
    static const std::uint32_t kSizes[2][2] = {{0x80000, 0}, {0x40000, 0x80000}};
    const int m = mode == 1 ? 1 : 0;
    SetStreamingAreas(kAreas[m], kSizes[m]);
}

void TexManager::SetStreamingAreas(const int* areas, const std::uint32_t* sizes) {
    for (int i = 0; i < 2; ++i) SetStreamingArea(areas[i], sizes[i]);
}

// Takes whole pages from the front of the free part of the texture arena. From m_Next 0x2000, a
// size of 0x80000 gives a start of 0x2000, an end stored as 0x82001 and a middle at 0x42000.
void TexManager::SetStreamingArea(int area, std::uint32_t size) {
    VramArena& arena = gTextureArena;
    // Init stores the texture arena's limit one past its end, and the extra 1 here cancels that.
    if (size == 0) size = arena.m_Limit > arena.m_Next + 1 ? arena.m_Limit - (arena.m_Next + 1) : 0;
    const std::uint32_t start = AlignUp(arena.m_Next, kPage);
    const std::uint32_t bytes = AlignUp(size, kPage);
    arena.m_Next = start + bytes;
    StreamingArea& a = ms_Areas[area & 1];
    if (arena.m_Limit < start + bytes || bytes == 0) {
        // No room: the area takes nothing.
        a = StreamingArea{kVramNone, kVramNone, kVramNone, kVramNone};
    } else {
        a = StreamingArea{start, start, start + bytes + 1, start + bytes / 2};
    }
    ms_LastHalf[area & 1] = 0;
    // Streamed textures of both areas lose their places, since the addresses they hold belong to
    // the previous division.
    DeallocateAllStreamedTextures();
}

// Growing s_Slots may move the slots themselves, so keep ids or Texture pointers across a
// registration, not references to a Slot.
int TexManager::RegisterTexture(Texture* texture) {
    int id;
    if (!s_FreeIds.empty()) {
        id = s_FreeIds.back();
        s_FreeIds.pop_back();
    } else {
        id = static_cast<int>(s_Slots.size());
        s_Slots.emplace_back();
    }
    s_Slots[std::size_t(id)].textures.push_back(texture);
    texture->m_pImage->m_TextureId = id;
    texture->m_pImage->m_GroupId = m_CurrentTexGroupId;
    return id;
}

void TexManager::AddPending(Texture* texture) {
    // PlaceResident can queue the same texture twice, once for its texels and once for its colour
    // table; one entry covers both.
    if (std::find(s_Pending.begin(), s_Pending.end(), texture) == s_Pending.end()) s_Pending.push_back(texture);
}

// Texels and colour table have separate classes, so either can be resident while the other is
// streamed. Each resident part gets an arena address and queues the texture. If a part finds no
// room, the texture leaves the queue again.
void TexManager::PlaceResident(Texture* t) {
    BitMap* image = t->GetBitMap();
    IPURGBBlockImage* ipu = t->GetIpuImage();
    if ((image == nullptr && ipu == nullptr) || !t->HasPicture()) return;  // drawn as the placeholder
    std::uint32_t texel = kVramNone;
    if (t->m_TexelClass == Texture::kResident) {
        if (IsHFormat(t->m_Registers.Psm())) texel = AllocateTexelsInArena(*t, gHFormatArena);
        // Also the fallback for an H format when its own arena is full.
        if (texel == kVramNone) texel = AllocateTexelsInArena(*t, gTextureArena);
        if (image != nullptr) image->m_TexelVramAddress = texel;
        AddPending(t);
    }
    std::uint32_t clut = image != nullptr ? image->m_ClutVramAddress : ipu->m_ClutAddress;
    bool clutFailed = false;
    if (t->m_Indexed && t->m_ClutClass == Texture::kResident) {
        clut = AllocateClutInArena(*t, gClutArena);
        if (image != nullptr) image->m_ClutVramAddress = clut;
        else ipu->m_ClutAddress = clut;
        // Written to the registers directly, because a texture with streamed texels does not reach
        // SetPlacement below and would otherwise miss the table's address.
        t->m_Registers.SetClutAddress(clut);
        clutFailed = clut == kVramNone;
        AddPending(t);
    }
    if (t->m_TexelClass == Texture::kResident) {
        // Texels that found room are of no use without their colour table, so one failure leaves
        // the whole texture unplaced.
        if (texel != kVramNone && !clutFailed) {
            t->SetPlacement(texel, clut);
        } else {
            // Without room it is never uploaded; it draws the placeholder.
            t->MarkNotResident();
            Erase(s_Pending, t);
        }
    } else if (clutFailed) {
        Erase(s_Pending, t);
    }
}

int TexManager::AddTex(BitMap* image, const char* name, Texture::StreamingClassification texels,
                       Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings, bool placeNow) {
    auto* t = new Texture(name, image, texels, clut, settings);
    // Without placeNow a resident texture stays unplaced until a later pass such as
    // PlaceUnplacedResidents finds it.
    if (placeNow) PlaceResident(t);
    return RegisterTexture(t);
}

// This overload registers without placing or queueing anything, unlike the one for an
// IPURGBBlockImage.
int TexManager::AddTex(BitMap& image, const char* name, Texture::StreamingClassification texels,
                       Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings) {
    return RegisterTexture(new Texture(name, image, texels, clut, settings));
}

int TexManager::AddTex(IPURGBBlockImage& image, const char* name, Texture::StreamingClassification texels,
                       Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings) {
    auto* t = new Texture(name, image, texels, clut, settings);
    PlaceResident(t);
    return RegisterTexture(t);
}

int TexManager::AddRenderTargetTex(RenderTarget& target, const char* name, Texture::StreamingClassification texels,
                                   Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings) {
    auto* t = new Texture(name, target, texels, clut, settings);
    // A target's pixels are drawn, not uploaded, so it gets an address but no entry in the pending
    // queue. A streamed target is left unplaced here.
    if (texels == Texture::kResident) {
        target.PlaceInArena(gTextureArena);
        if (target.IsPlaced())
            t->SetPlacement(target.m_TexelAddress, target.m_ClutAddress);
        else
            t->MarkNotResident();
    }
    return RegisterTexture(t);
}

int TexManager::LoadNamedTexture(const char* file, const char* name, Texture::StreamingClassification texels,
                                 Texture::StreamingClassification clut, const ShaderTexEnvAttribs* settings,
                                 unsigned int mipLevels) {
    auto* t = new Texture(file, name, texels, clut, settings, mipLevels);
    if (t->GetBitMap() == nullptr || t->GetBitMap()->m_pFileBlock == nullptr) {
        delete t;  // the file could not be read
        return -1;
    }
    PlaceResident(t);
    return RegisterTexture(t);
}

int TexManager::LoadNamedTexture(const char* const* files, int count, const char* name,
                                 Texture::StreamingClassification texels, Texture::StreamingClassification clut,
                                 const ShaderTexEnvAttribs* settings, unsigned int mipLevels) {
    // All files are checked before the texture is constructed, so a missing one leaves nothing to
    // undo.
    for (int i = 0; i < count; ++i)
        if (files == nullptr || files[i] == nullptr || !Exists(files[i])) return -1;
    auto* t = new Texture(files, count, name, texels, clut, settings, mipLevels);
    PlaceResident(t);
    return RegisterTexture(t);
}

// Pointers leave the queue and the mipmap list before the textures are deleted, or later passes
// would follow dangling ones. The emptied slot stays in the vector because removing it would shift
// the ids of those after it.
void TexManager::DestroySlot(int id) {
    Slot& slot = s_Slots[std::size_t(id)];
    for (Texture* t : slot.textures) {
        Erase(s_Pending, t);
        Erase(s_Mipmapped, t);
        delete t;
    }
    slot.textures.clear();
}

void TexManager::RemoveTex(int id) {
    // Turning away a slot that is already free also keeps its id from entering s_FreeIds twice,
    // which would hand one id to two textures.
    if (id < 0 || std::size_t(id) >= s_Slots.size() || s_Slots[std::size_t(id)].Free()) return;
    DestroySlot(id);
    // An alias left behind would resolve to whatever texture takes over the id.
    for (int i = 0; i < s_AliasHighWater; ++i)
        if (s_Aliases[i].name[0] != '\0' && s_Aliases[i].id == id) s_Aliases[i] = Alias{};
    s_FreeIds.push_back(id);
}

void TexManager::RemoveTexGroup(Texture::TexGroupId group) {
    // RemoveTex empties slots but does not shrink the vector, so removing inside this loop skips
    // nothing. Variants go with the first texture, whatever their own settings.
    for (std::size_t id = 0; id < s_Slots.size(); ++id)
        if (!s_Slots[id].Free() && s_Slots[id].textures.front()->m_pImage->m_GroupId == group) RemoveTex(int(id));
}

void TexManager::RemoveAllTextures() {
    // The slots are emptied one by one and then dropped together, so ids start again from 0. The
    // placeholder has no slot and survives.
    for (std::size_t id = 0; id < s_Slots.size(); ++id) DestroySlot(int(id));
    s_Slots.clear();
    s_FreeIds.clear();
    for (Alias& a : s_Aliases) a = Alias{};
    s_AliasHighWater = 0;
    s_Pending.clear();
    s_Mipmapped.clear();
    for (auto& area : ms_HalfLists)
        for (auto& list : area) list.clear();
}

// Real names are searched before aliases, so an alias spelled like a registered texture's name is
// hidden by it. When several textures share a name the lowest id wins.
int TexManager::GetTexId(const char* name) {
    if (name == nullptr) return -1;
    for (std::size_t id = 0; id < s_Slots.size(); ++id)
        if (!s_Slots[id].Free() && strcasecmp(s_Slots[id].textures.front()->GetName(), name) == 0) return int(id);
    for (int i = 0; i < s_AliasHighWater; ++i)
        if (s_Aliases[i].name[0] != '\0' && strcasecmp(s_Aliases[i].name, name) == 0) return s_Aliases[i].id;
    return -1;
}

Texture* TexManager::GetTexture(int id) {
    if (id < 0 || std::size_t(id) >= s_Slots.size() || s_Slots[std::size_t(id)].Free()) return nullptr;
    return s_Slots[std::size_t(id)].textures.front();
}

Texture* TexManager::GetPotentiallyNullNamedTexture(const char* name) { return GetTexture(GetTexId(name)); }

// Once Init has run this does not return null, because the placeholder stands in for an unknown
// name.
Texture* TexManager::GetNamedTexture(const char* name) {
    Texture* t = GetPotentiallyNullNamedTexture(name);
    return t != nullptr ? t : ms_pPlaceholder;
}

// Distinguishes textures that carry the same name in different streaming areas. Aliases are not
// consulted.
int TexManager::GetTexIdInArea(const char* name, int area) {
    if (name == nullptr) return -1;
    for (std::size_t id = 0; id < s_Slots.size(); ++id) {
        if (s_Slots[id].Free()) continue;
        const Texture* t = s_Slots[id].textures.front();
        if (t->m_StreamingArea == area && strcasecmp(t->GetName(), name) == 0) return int(id);
    }
    return -1;
}

Texture* TexManager::GetNamedTextureInArea(const char* name, int area) { return GetTexture(GetTexIdInArea(name, area)); }

// The target name may itself be an alias, but only the id found now is stored: pointing that first
// alias elsewhere later does not move this one. The length test leaves room for the terminator
// that strcpy writes.
int TexManager::SetTextureAlias(const char* textureName, const char* aliasName) {
    const int id = GetTexId(textureName);
    if (id < 0 || aliasName == nullptr || aliasName[0] == '\0' || std::strlen(aliasName) >= kAliasNameBytes) return -1;
    for (int i = 0; i < s_AliasHighWater; ++i)
        if (std::strcmp(s_Aliases[i].name, aliasName) == 0) {
            s_Aliases[i].id = id;
            return id;
        }
    Alias* entry = nullptr;
    for (int i = 0; i < s_AliasHighWater && entry == nullptr; ++i)
        if (s_Aliases[i].name[0] == '\0') entry = &s_Aliases[i];
    if (entry == nullptr) {
        if (s_AliasHighWater >= kAliases) return -1;  // the table is full
        entry = &s_Aliases[s_AliasHighWater++];
    }
    std::strcpy(entry->name, aliasName);
    entry->id = id;
    return id;
}

void TexManager::RemoveTextureAlias(const char* aliasName) {
    if (aliasName == nullptr) return;
    for (int i = 0; i < s_AliasHighWater; ++i)
        if (s_Aliases[i].name[0] != '\0' && std::strcmp(s_Aliases[i].name, aliasName) == 0) s_Aliases[i] = Alias{};
}

// Compares only the bits the two masks select, so differences elsewhere in the registers do not
// hide a match. Null settings look for the default ones. The GetTexture call also checks the id
// before the slot is indexed.
Texture* TexManager::FindTexVariant(int id, const ShaderTexEnvAttribs* settings) {
    if (GetTexture(id) == nullptr) return nullptr;
    const ShaderTexEnvAttribs defaults;
    const ShaderTexEnvAttribs& s = settings != nullptr ? *settings : defaults;
    for (Texture* t : s_Slots[std::size_t(id)].textures)
        if ((t->m_Registers.Tex1() & kTex1EnvMask) == (s.m_Tex1 & kTex1EnvMask) &&
            (t->m_Registers.Tex0() & kTex0EnvMask) == (s.m_Tex0 & kTex0EnvMask))
            return t;
    return nullptr;
}

// Adds a variant without looking for an equal one, so call FindTexVariant first to avoid
// duplicates.
Texture* TexManager::AddTexVariant(int id, const ShaderTexEnvAttribs* settings) {
    Texture* first = GetTexture(id);
    if (first == nullptr) return nullptr;
    auto* variant = new Texture(*first, settings);
    s_Slots[std::size_t(id)].textures.push_back(variant);
    return variant;
}

void TexManager::UploadPendingTextures() {
    // With nothing queued, no frame is sent or flipped.
    if (s_Pending.empty()) return;
    DrawList list;
    list.BeginOnDrawHeap();
    for (Texture* t : s_Pending) {
        if (!t->HasPicture()) continue;
        if (t->m_TexelClass == Texture::kResident) {
            if (t->IsPlaced()) t->QueueUpload(list, 0);
        } else {
            // Reached by textures queued only for a resident colour table while their texels are
            // streamed.
            t->PrepareForDraw(list, nullptr);
        }
        // Marks the upload as done so that the next draw does not repeat it; textures set to
        // upload every time keep their mark.
        if (!t->m_AlwaysUpload) t->m_NeedsUpload = 0;
    }
    s_Pending.clear();
    View::m_instance.SendFrameAndFlip(list.End(), nullptr, 1);
}

void TexManager::DeallocateStreamedTexture(Texture* texture) {
    if (texture == nullptr) return;
    texture->MarkNotResident();
    // Both halves are searched, since the half it was placed in is not looked up here.
    for (auto& list : ms_HalfLists[texture->m_StreamingArea & 1]) Erase(list, texture);
}

void TexManager::DeallocateAllStreamedTextures() {
    for (auto& area : ms_HalfLists)
        for (auto& list : area) {
            for (Texture* t : list) t->MarkNotResident();
            list.clear();
        }
}

// Adjusts only the textures gathered by the last CollectMipmappedTextures call, so run that again
// after loading some.
void TexManager::UpdateLodBias(float viewValue) {
    // Written as a negation so that a NaN is turned away along with zero and negative values.
    if (!(viewValue > 0.0f)) return;
    // The factor 1.442695 turns the natural logarithm into base 2, and 16 supplies four fraction
    // bits. A view value of 3.5 gives 0 and 10 gives -24, one and a half levels towards the larger
    // pictures.
    const auto kv = static_cast<std::int16_t>(-std::log(viewValue / 3.5f) * 1.442695f * 16.0f);
    for (Texture* t : s_Mipmapped) {
        const bool overridden = ms_LodOverride && t->GetId() != ms_LodOverrideExempt;
        // The override ignores the texture's own bias and goes 160 sixteenths, ten levels, further
        // down, which favours the most detailed level.
        const int k = overridden ? kv - 160 : kv + t->m_K;
        // The bias is a signed 12-bit field at bit 32. Masking k keeps a negative value's sign
        // bits out of the bits above the field.
        t->m_Registers.SetTex1((t->m_Registers.Tex1() & ~(0xFFFull << 32)) |
                               (static_cast<std::uint64_t>(k) & 0xFFF) << 32);
    }
    ms_LodOverride = false;
}

// Rebuilds the list from nothing, variants included, because each variant has registers of its
// own.
void TexManager::CollectMipmappedTextures() {
    s_Mipmapped.clear();
    for (const Slot& slot : s_Slots)
        for (Texture* t : slot.textures)
            if (t->m_Registers.MipLevels() != 0) s_Mipmapped.push_back(t);
}

void TexManager::ApplyWeatherTint(int force) {
    const WeatherTint& tint = m_WeatherTint;
    if (!tint.m_Active) return;
    const bool same = tint.m_Lightness == s_LastTint.m_Lightness && tint.m_Saturation == s_LastTint.m_Saturation &&
                      tint.m_Whiteness == s_LastTint.m_Whiteness && s_LastTint.m_Active;
    // Textures loaded since the last application stay as they are while the tint is unchanged,
    // unless force is set.
    if (!force && same) return;
    s_LastTint = tint;
    ++m_TintApplications;
    const ClutTint scales{static_cast<std::int16_t>(tint.m_Lightness), static_cast<std::int16_t>(tint.m_Saturation),
                          static_cast<std::int16_t>(tint.m_Whiteness)};
    // Variants share images, and CLUT variants share colour tables: each
    // table is tinted once.
    std::vector<const std::uint8_t*> done;
    for (const Slot& slot : s_Slots)
        for (Texture* t : slot.textures) {
            BitMap* image = t->GetBitMap();
            // 1024 and 512 bytes are 256 entries of 32 or 16 bits, the two forms TintClutByWeather
            // accepts; smaller tables keep their colours.
            if (image == nullptr || !image->HasClut() || (image->m_ClutSize != 1024 && image->m_ClutSize != 512))
                continue;
            if (std::find(done.begin(), done.end(), image->m_pClut) == done.end()) {
                done.push_back(image->m_pClut);
                image->TintClut(scales);
            }
            // Streamed textures upload again when next drawn; resident ones now.
            t->m_NeedsUpload = 1;
            if (t->m_TexelClass == Texture::kResident) t->UploadNow();
        }
}

// Can be called repeatedly: the flag keeps the handler from being added, and the counted enable
// from being raised, more than once. The handler goes in before the interrupt is enabled, so none
// arrives unhandled.
void TexManager::InstallUploadInterrupt() {
    static bool s_installed = false;
    if (s_installed) return;
    s_installed = true;
    AddInterruptHandler(KVO_INTC_VIF1, &Vif1InterruptHandler, 0);
    EnableInterruptCounted(KVO_INTC_VIF1);
}
