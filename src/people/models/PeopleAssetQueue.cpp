/*
 * Loads people's files in the order they were queued and turns them into registered meshes,
 * images, palettes, textures, skeletons and curves; two further kinds of request compose a face or
 * build a player's model. ProcessPeopleAssetQueue works on the front request only, and a finished
 * one moves to a second list until ResetPeopleAssetQueue deletes it. Order matters: a face's
 * layers go in before the face, and a substitute's face before his model. File data lands in a
 * ring, a scratch area or the heap, and only heap buffers are ever freed singly. Models built here
 * wait in a list until someone collects them.
 */
#include "people/models/PeopleAssetQueue.h"

#include "anim/SkeletonFileCache.h"
#include "foundation/BackgroundFileLoad.h"
#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "gamedata/MatchData.h"
#include "people/CutscenePeople.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/appearance/Heads.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/kernel/Kernel.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "render/images/TexManager.h"
#include "render/scene/Scene.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

// Chooses how Process reads a file: while true, at once within the step; while false, as a
// background load that is started in one step and completed in the next.
bool gMatchLoading = true;

namespace {

constexpr const char* kPlayerShader = "PlayerShader";

// The list is created on first use and never destroyed, so it can be used during static
// initialisation and at exit. Done and Built follow the same pattern.
std::deque<PeopleAssetRequest*>& Pending() {
    static auto* list = new std::deque<PeopleAssetRequest*>;
    return *list;
}
std::vector<PeopleAssetRequest*>& Done() {
    static auto* list = new std::vector<PeopleAssetRequest*>;
    return *list;
}
// Records a finished model until it is collected. The model is not owned: clearing the list
// forgets it without deleting it.
struct BuiltPerson {
    PlayerModel* model;
    int personType;
    int team;
    short playerId;
    bool offScene;  // waits outside the scene until he comes on
};
std::vector<BuiltPerson>& Built() {
    static auto* list = new std::vector<BuiltPerson>;
    return *list;
}

PeopleMemory s_Ring;
PeopleMemory s_Scratch;
// The ring range each cut-scene person occupies, reached from outside through GetPersonSlotRecord;
// a null start marks a free slot.
PersonSlotRecord s_Slots[kPersonSlots];
void (*s_SlotEvicted)(int slot) = nullptr;

// Rounds up to a multiple of 64: 100 becomes 128, 64 stays 64. As the areas start on a 64-byte
// boundary, whole multiples keep every buffer taken from them aligned.
std::uint32_t Up64(std::uint32_t v) { return (v + 63u) & ~63u; }

// Copies text into a field of its own size; false (and a debug line) when
// it does not fit: a cut name would name another file.
template <std::size_t N>
bool CopyField(char (&field)[N], const char* text, const char* what) {
    // A null text counts as fitting and leaves the field alone, which is what makes label and
    // shader optional.
    if (text == nullptr) return true;
    const std::size_t length = std::strlen(text);
    if (length >= N) {
        kvoPrintf("people assets: the %s \"%.40s...\" is longer than %zu characters; not loaded\n", what, text, N - 1);
        return false;
    }
    std::memcpy(field, text, length + 1);
    return true;
}

// The sum is made in 64 bits so that a huge size cannot wrap round and seem to fit. With 1024
// bytes in all and 960 used, a request for 64 is turned down, since the end itself may not be
// reached.
bool Fits(const PeopleMemory& m, const std::uint8_t* at, std::uint32_t size) {
    return at != nullptr && std::uint64_t(at - m.base) + size < std::uint64_t(m.end - m.base);
}

// A ring buffer for a request: in order while there is room (strictly
// less than the end); else, for a request that may wrap, from the area
// below the wrap limit, evicting the cut-scene people it overlaps.
void* TakeFromRing(std::uint32_t size, bool mayWrap) {
    PeopleMemory& r = s_Ring;
    if (r.base == nullptr) return nullptr;
    // The first request that may wrap fixes the limit at the current cursor, so only room taken
    // before it can be reused. If nothing had been taken by then, the limit equals the base and
    // wrapping always fails.
    if (mayWrap && r.wrapLimit == nullptr) r.wrapLimit = r.cursor;
    if (Fits(r, r.cursor, size)) {
        void* at = r.cursor;
        r.cursor += size;
        return at;
    }
    // The wrap cursor moves only forward until the reset, so the area is reused once; after that
    // the caller gets null and the constructor turns to the heap.
    if (!mayWrap || r.wrapCursor + size >= r.wrapLimit) return nullptr;
    std::uint8_t* at = r.wrapCursor;
    r.wrapCursor += size;
    for (int i = 0; i < kPersonSlots; ++i) {
        PersonSlotRecord& slot = s_Slots[i];
        // Both ends are inclusive, so a person whose range merely touches the new buffer is
        // evicted as well. His record is cleared before the handler runs, so the handler already
        // finds the slot empty.
        if (slot.start != nullptr && r.wrapCursor >= slot.start && slot.end >= at) {
            slot = PersonSlotRecord{};
            if (s_SlotEvicted != nullptr) s_SlotEvicted(i);
        }
    }
    return at;
}

void* TakeFromScratch(std::uint32_t size) {
    PeopleMemory& s = s_Scratch;
    if (s.base == nullptr || !Fits(s, s.cursor, size)) return nullptr;
    void* at = s.cursor;
    s.cursor += size;
    return at;
}

// Gives back all scratch buffers at once. It may only run when nothing taken from there is still
// needed.
void RewindScratch() { s_Scratch.cursor = s_Scratch.base; }

}  // namespace

// Checks the names and reserves ring or heap room already at queueing time, in queue order. A
// request that cannot be served is marked refused but still queued, and Process then completes it
// with nothing.
PeopleAssetRequest::PeopleAssetRequest(const char* path, const char* label, int kind, bool mayWrap, bool ring,
                                       bool scratch, const char* shader)
    : m_Ring(ring), m_Scratch(scratch), m_Kind(kind) {
    // The range test relies on the file-based kinds lying together in the enum, from kSoftMesh to
    // kFaceCurves.
    if (kind < kSoftMesh || kind > kFaceCurves || path == nullptr || !CopyField(m_Path, path, "path") ||
        !CopyField(m_Label, label, "label") || !CopyField(m_Shader, shader, "shader")) {
        m_Refused = true;
        return;
    }
    const std::uint32_t bytes = GetFileSize(path);
    if (bytes == 0) {
        m_Refused = true;  // nothing to read: complete with nothing
        return;
    }
    m_Size = Up64(bytes);
    if (scratch) return;  // reserved when carried out
    if (ring) m_pBuffer = TakeFromRing(m_Size, mayWrap);
    // Reached when the ring was not asked for or had no room. Only a heap buffer sets the
    // ownership flag.
    if (m_pBuffer == nullptr) {
        m_pBuffer = MemAlign(64, m_Size);
        m_OwnsBuffer = m_pBuffer != nullptr;
        if (m_pBuffer == nullptr) m_Refused = true;
    }
}

PeopleAssetRequest::PeopleAssetRequest(AiCharacter* character, int team, short playerId, int personType,
                                       bool goalkeeper)
    : m_Kind(kFootballer), m_pCharacter(character), m_Team(team), m_PlayerId(playerId), m_PersonType(personType),
      m_Goalkeeper(goalkeeper) {}

PeopleAssetRequest::PeopleAssetRequest(const char* textureFormat, const GenericHeadInfo& head)
    : m_Kind(kGenericFace), m_Head(head) {
    // For this kind the path field holds the format of the texture's name, not a file.
    if (!CopyField(m_Path, textureFormat != nullptr ? textureFormat : "%dg.pim", "texture name")) m_Refused = true;
}

PeopleAssetRequest::~PeopleAssetRequest() {
    // The load goes before the buffer, because an unfinished read still writes into it.
    delete m_pLoad;
    // A heap buffer never handed to a consumer (the request was dropped
    // before its file arrived) goes with the request.
    ReleaseBuffer();
}

// Ring and scratch pointers are merely dropped. Clearing both fields makes a second call harmless.
void PeopleAssetRequest::ReleaseBuffer() {
    if (m_OwnsBuffer) Free(m_pBuffer);
    m_pBuffer = nullptr;
    m_OwnsBuffer = false;
}

// Asks the same registry that Finish fills for the kind, under the same label.
bool PeopleAssetRequest::AlreadyPresent() const {
    const char* label = Label();
    switch (m_Kind) {
        case kSoftMesh: return SoftSkinnedManager::ReferenceMesh(label) != nullptr;
        case kHardMesh: return HardSkinnedManager::ReferenceMesh(label) != nullptr;
        case kImage: return BmpResourceType::m_pInstance != nullptr && BmpResourceType::m_pInstance->FindBmp(label);
        case kColourTable:
            return ActResourceType::m_pInstance != nullptr && ActResourceType::m_pInstance->FindAct(label);
        case kTexture: return TexManager::GetTexId(label) != -1;
        case kSkeleton: return SkeletonFileCache::IsCached(label);
        case kFaceCurves: return FcvFileCache::IsCached(label);
        default: return false;
    }
}

// True means finished, whether or not anything was loaded, so a bad file never holds up the queue.
// False is returned only after starting a background read; the request then stays in front and is
// called again.
bool PeopleAssetRequest::Process() {
    if (m_Kind == kFootballer) {
        PlayerModel* model = CreatePlayerModel(m_Team, m_PlayerId, m_Goalkeeper);
        if (model != nullptr) {
            if (m_pCharacter != nullptr) BindPlayerModel(model, m_pCharacter);
            // Without his character yet he is not drawn where nobody stands.
            Scene* scene = Scene::Current();
            const bool offScene = model->m_pCharacter == nullptr && scene != nullptr;
            if (offScene) scene->RemoveNode(model);
            Built().push_back(BuiltPerson{model, m_PersonType, m_Team, m_PlayerId, offScene});
        }
        return true;
    }
    if (m_Kind == kGenericFace) {
        // From the layers queued before it; a face queued without them
        // (the set-up's layers still registered) is composed from those.
        if (!m_Refused && BuildGenericHeadTexture(m_Path, m_Head.m_Label) == nullptr) MakeFaceTexture(m_Head, m_Path);
        // Done even for a refused face, as its layers have taken scratch room that the next face
        // needs.
        RewindScratch();
        return true;
    }
    if (m_Refused) return true;
    if (m_pLoad != nullptr) {
        // The read runs to its end in this step: the frame it arrives on
        // depends neither on the host nor on the sound streams.
        m_pLoad->UpdateToEnd();
        // State and size are read before the load object is deleted; the data itself lies in the
        // request's buffer and outlives it.
        const bool failed = m_pLoad->GetState() == BackgroundFileLoad::STATE_FAILED;
        const std::uint32_t size = m_pLoad->GetSize();
        delete m_pLoad;
        m_pLoad = nullptr;
        if (failed) ReleaseBuffer();
        else Finish(m_pBuffer, size);
        return true;
    }
    // Tested when the request is carried out, not when queued, so the second of two requests for
    // one label finds what the first has registered.
    if (AlreadyPresent()) {
        // A heap buffer goes back at once; ring room is given back by the
        // reset, scratch room by the next face.
        ReleaseBuffer();
        return true;
    }
    if (m_Scratch && m_pBuffer == nullptr) {
        m_pBuffer = TakeFromScratch(m_Size);
        if (m_pBuffer == nullptr) {
            // Too large for the scratch area: the heap instead.
            m_pBuffer = MemAlign(64, m_Size);
            m_OwnsBuffer = m_pBuffer != nullptr;
            // With the flag off, Finish does not rewind a scratch area that this buffer never came
            // from.
            m_Scratch = false;
        }
        if (m_pBuffer == nullptr) return true;
    }
    if (gMatchLoading) {
        const std::uint32_t size = LoadFile_func(nullptr, m_Path, m_pBuffer);
        // Zero is a failed read; more than the reserved size is not handed on either.
        if (size == 0 || size > m_Size) ReleaseBuffer();
        else Finish(m_pBuffer, size);
        return true;
    }
    m_pLoad = CreateBackgroundFileLoad(m_Path, m_pBuffer);
    if (m_pLoad == nullptr) {
        ReleaseBuffer();
        return true;
    }
    return false;
}

void PeopleAssetRequest::Finish(void* data, std::uint32_t size) {
    const char* label = Label();
    // Ownership is noted, then cleared in the request, so that its destructor cannot free data a
    // consumer has taken over.
    const bool owned = m_OwnsBuffer;
    // The consumer takes the buffer from here (or it is freed below).
    m_OwnsBuffer = false;
    m_pBuffer = nullptr;
    auto* bytes = static_cast<std::uint8_t*>(data);
    switch (m_Kind) {
        case kSoftMesh:
            SoftSkinnedManager::Construct(data, size, label, 0, kPlayerShader);
            if (owned) Free(data);  // the mesh keeps a copy
            // Possible because the mesh has its own copy. The rewind covers the whole area, so a
            // scratch mesh must not be queued between a face's layers and the face.
            if (m_Scratch) RewindScratch();
            return;
        case kHardMesh:
            HardSkinnedManager::Construct(data, size, label, 0, owned, m_Shader[0] != '\0' ? m_Shader : kPlayerShader);
            return;
        case kImage:
            if (BmpResourceType::m_pInstance != nullptr)
                BmpResourceType::m_pInstance->CreateFromData(bytes, label, "SubBitmaps", size, owned);
            else if (owned)
                Free(data);
            return;
        case kColourTable:
            if (ActResourceType::m_pInstance != nullptr)
                ActResourceType::m_pInstance->CreateFromData(bytes, label, "SubPalettes", size, owned);
            else if (owned)
                Free(data);
            return;
        case kTexture: {
            auto* image = new BitMap(owned);
            if (!image->InitFromPimData(data, size)) {
                delete image;  // an owned file goes with it
                return;
            }
            TexManager::AddTex(image, label, Texture::kStreamedOnce, Texture::kStreamedOnce, nullptr, true);
            return;
        }
        case kSkeleton: SkeletonFileCache::Adopt(data, size, label, owned); return;
        case kFaceCurves: FcvFileCache::Adopt(data, size, label, owned); return;
        default:
            if (owned) Free(data);
            return;
    }
}

// The queue owns the request from here and deletes it at the reset.
void QueuePeopleAssetRequest(PeopleAssetRequest* request) {
    if (request != nullptr) Pending().push_back(request);
}

// Returns 1 when nothing is left and 0 while work remains. With two files queued during match
// loading, the first call gives 0 and the second 1; with background reads each file not yet
// present takes two calls.
int ProcessPeopleAssetQueue() {
    std::deque<PeopleAssetRequest*>& pending = Pending();
    if (pending.empty()) return 1;
    PeopleAssetRequest* first = pending.front();
    if (!first->Process()) return 0;
    pending.pop_front();
    Done().push_back(first);
    return pending.empty() ? 1 : 0;
}

// Ends with background reads too, since the second step on a request runs its read to the end.
void FlushPeopleAssetQueue() {
    while (ProcessPeopleAssetQueue() == 0) {
    }
}

int CountPendingPeopleAssets() { return static_cast<int>(Pending().size()); }

// Forgets the built models without deleting them and clears the slots without calling the eviction
// handler. The ring starts again at its base, so later requests write over what earlier ones put
// there.
void ResetPeopleAssetQueue() {
    for (PeopleAssetRequest* r : Pending()) delete r;
    for (PeopleAssetRequest* r : Done()) delete r;
    Pending().clear();
    Done().clear();
    Built().clear();
    s_Ring.cursor = s_Ring.wrapCursor = s_Ring.base;
    s_Ring.wrapLimit = nullptr;
    RewindScratch();
    for (PersonSlotRecord& slot : s_Slots) slot = PersonSlotRecord{};
}

void AllocatePeopleRing(std::uint32_t size) {
    FreePeopleRing();
    const std::uint32_t bytes = Up64(size);
    // If an allocation fails its record stays empty, the take functions return null, and requests
    // use the heap instead.
    if (auto* ring = static_cast<std::uint8_t*>(MemAlign(64, bytes))) s_Ring = PeopleMemory{ring, ring, ring + bytes, ring, nullptr};
    if (auto* scratch = static_cast<std::uint8_t*>(MemAlign(64, kPeopleScratchBytes)))
        s_Scratch = PeopleMemory{scratch, scratch, scratch + kPeopleScratchBytes, nullptr, nullptr};
}

void FreePeopleRing() {
    // Comes before the frees because a pending read may still be writing into the ring or scratch
    // area.
    ResetPeopleAssetQueue();
    Free(s_Ring.base);
    Free(s_Scratch.base);
    s_Ring = PeopleMemory{};
    s_Scratch = PeopleMemory{};
}

const PeopleMemory& GetPeopleRing() { return s_Ring; }
const PeopleMemory& GetPeopleScratch() { return s_Scratch; }

PersonSlotRecord& GetPersonSlotRecord(int slot) {
    static PersonSlotRecord none;
    // A bad slot number gets a shared dummy that is emptied on each such call, so whatever is
    // written to it is lost.
    if (slot < 0 || slot >= kPersonSlots) return none = PersonSlotRecord{};
    return s_Slots[slot];
}

void SetPersonSlotEvictedHandler(void (*handler)(int slot)) { s_SlotEvicted = handler; }

// Takes the earliest built match. Only detaching puts a waiting model back into the scene and
// drops its record; a plain look leaves both as they are.
PlayerModel* FindBuiltPerson(int personType, bool detach) {
    std::vector<BuiltPerson>& built = Built();
    for (auto it = built.begin(); it != built.end(); ++it)
        if (it->personType == personType) {
            PlayerModel* model = it->model;
            if (detach) {
                if (Scene* scene = Scene::Current(); it->offScene && scene != nullptr) scene->AddNode(model, 0);
                built.erase(it);
            }
            return model;
        }
    return nullptr;
}

void QueueGenericHeadLayer(const char* label, const char* image, const char* palette, bool mayWrap) {
    using R = PeopleAssetRequest;
    char path[R::kPathChars];
    // Image and palette share one label, as they are kept in separate registries and are found
    // together by it.
    for (int kind : {R::kImage, R::kColourTable}) {
        const int n = std::snprintf(path, sizeof path, "%s%s", kGenericHeadLayerFiles, kind == R::kImage ? image : palette);
        if (n < 0 || std::size_t(n) >= sizeof path) continue;  // the request would refuse it
        QueuePeopleAssetRequest(new R(path, label, kind, mayWrap, false, true));
    }
}

void QueueGenericHeadTextures(const GenericHeadInfo& description, const char* format, int person, bool mayWrap) {
    // The adjusted tone serves only to find the layer names; the face request below gets the
    // description with its own tone.
    GenericHeadInfo info = description;
    // The layers' names are read at the tone the composer reads them at.
    if (info.m_Tone == 0 || info.m_Race == RACE_DBLACK) info.m_Tone = 1;
    char image[128], palette[128], tone1[128], tone2[128], label[PeopleAssetRequest::kLabelChars];
    for (int k = 0; k < 4; ++k) {
        if (!GetGenericHeadLayerNames(info, k, image, palette, tone1, tone2)) continue;
        std::snprintf(label, sizeof label, kQueuedFaceLayers[k], person);
        QueueGenericHeadLayer(label, image, palette, mayWrap);
    }
    GenericHeadInfo head = description;
    // The person number links the parts: it is in the layers' labels, and Process hands it to
    // BuildGenericHeadTexture to find them.
    head.m_Label = std::uint16_t(person);
    QueuePeopleAssetRequest(new PeopleAssetRequest(format, head));
}

void QueueSubstitutePlayer(int team, short playerId, int slot, bool secondVariant, bool goalkeeper) {
    if (team < 0 || team > 1) return;
    const StaticTeamData& squad = team == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam;
    const int at = squad.FindSlot(playerId);
    if (at >= 0) {
        GenericHeadInfo head;
        FillGenericHeadInfo(squad.m_Squad[at], head);
        if (HasUniqueHeadFiles(head.m_UniqueHead)) {
            char path[PeopleAssetRequest::kPathChars], label[PeopleAssetRequest::kLabelChars];
            std::snprintf(path, sizeof path, "%s%dg.pim", kUniqueHeadFolder, head.m_UniqueHead);
            // Either branch names the texture after the player, not the head: unique head 512 for
            // player 37 is read from "512g.pim" and registered as "37g.pim".
            std::snprintf(label, sizeof label, "%dg.pim", int(playerId));
            QueuePeopleAssetRequest(
                new PeopleAssetRequest(path, label, PeopleAssetRequest::kTexture, true, true, false));
        } else {
            QueueGenericHeadTextures(head, "%dg.pim", playerId, false);
        }
    }
    // Queued last so that the face is registered by the time the model is built. He has no
    // character yet, so Process may keep him out of the scene until he is collected.
    QueuePeopleAssetRequest(new PeopleAssetRequest(nullptr, team, playerId,
                                                   SubstitutePersonType(team, slot, secondVariant), goalkeeper));
}

// Hands each model out once, as its record is erased; null means he is not built yet or already
// taken.
PlayerModel* TakeBuiltSubstitute(int team, short playerId) {
    std::vector<BuiltPerson>& built = Built();
    for (auto it = built.begin(); it != built.end(); ++it)
        if (it->team == team && it->playerId == playerId) {
            PlayerModel* model = it->model;
            if (Scene* scene = Scene::Current(); it->offScene && scene != nullptr) scene->AddNode(model, 0);
            built.erase(it);
            return model;
        }
    return nullptr;
}
