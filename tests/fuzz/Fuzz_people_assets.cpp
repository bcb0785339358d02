// The people-asset queue's consumers over arbitrary file bytes. The first
// byte chooses the kind (modulo 8): 0 soft mesh, 1 hard mesh, 2 image, 3
// colour table, 4 texture, 5 skeleton, 6 face curves, each handed the rest
// as the file the queue read (in a heap buffer it owns, as the queue's
// own are); 7 a footballer's model built after the rest arrived as his body
// skeleton. Whatever was registered is removed again.
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/SkeletonFileCache.h"
#include "foundation/MemPool.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/models/PeopleAssetQueue.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SoftSkinned.h"
#include "render/ResourceTypes.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/VuMicrocodeManager.h"
#include "render/images/TexManager.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kLabel = "FUZZ_ASSET";

void* OwnedCopy(const std::uint8_t* data, std::size_t size) {
    void* buffer = MemAlign(64, size == 0 ? 64 : (size + 63) & ~std::size_t(63));
    if (buffer != nullptr && size != 0) std::memcpy(buffer, data, size);
    return buffer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool s_Ready = [] {
        AllocateDrawPacketBuffers();
        VuMicrocodeManager::Initialise();
        CreateResourceRegistries();
        TexManager::Init(0x100000, 0x200000, 0x100000);
        TexManager::SetVramLayout(1);
        IAL0_CreatePools();
        // The managers live as long as the run (their libraries outlive
        // every input); the statics keep them reachable to the end.
        static HardSkinnedManager* s_Hard = new HardSkinnedManager;
        static SoftSkinnedManager* s_Soft = new SoftSkinnedManager;
        return s_Hard != nullptr && s_Soft != nullptr;
    }();
    (void)s_Ready;
    if (size == 0) return 0;
    const int kind = data[0] % 8;
    const std::uint8_t* file = data + 1;
    const std::size_t bytes = size - 1;
    const auto asFile = kind == PeopleAssetRequest::kFootballer ? PeopleAssetRequest::kSkeleton : kind;
    {
        // A request of the file's kind and label (no disc is read: the
        // fuzzed bytes arrive as the queue's read would hand them over).
        PeopleAssetRequest request(nullptr, 0, 0, 0, false);
        request.m_Kind = asFile;
        std::strcpy(request.m_Label, kind == PeopleAssetRequest::kFootballer ? PlayerModel::kSkeletonFile : kLabel);
        request.m_OwnsBuffer = true;
        request.m_pBuffer = OwnedCopy(file, bytes);
        if (request.m_pBuffer == nullptr) return 0;
        request.Finish(request.m_pBuffer, static_cast<std::uint32_t>(bytes));
        (void)request.AlreadyPresent();
    }
    if (kind == PeopleAssetRequest::kFootballer) {
        PeopleAssetRequest build(nullptr, 0, 7, 23, (size & 1) != 0);
        while (!build.Process()) {
        }
        (void)FindBuiltPerson(23, true);
        ReleaseAllPlayerModels();
    }
    // Everything goes again.
    ResetPeopleAssetQueue();
    SoftSkinnedManager::RemoveMesh(kLabel);
    // The hard mesh goes too (a mesh whose data it does not own is handed
    // back to be deleted here).
    delete HardSkinnedManager::RemoveMesh(kLabel);
    BmpResourceType::m_pInstance->ReleaseDependants("SubBitmaps");
    ActResourceType::m_pInstance->ReleaseDependants("SubPalettes");
    TexManager::RemoveTex(TexManager::GetTexId(kLabel));
    SkeletonFileCache::Clear();
    FcvFileCache::Clear();
    return 0;
}
