// rendertool people --player SIDE SLOT: one footballer of the demo match as
// the match set-up makes and dresses him (kit of his side, face, skin,
// boots, sleeves, name and numbers), standing in the clip's first pose,
// drawn at his nearest level from the front and from the back on a grey
// backdrop (DIR/player_front.png, DIR/player_back.png). Prints who he is and
// what he wears (a name or number print with nothing printed fails), and
// probes the head, the chest, a forearm and a boot: each must show
// something other than the backdrop.
#include "anim/AnimManager.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "app/KitChoice.h"
#include "app/Main.h"
#include "app/MatchSetUp.h"
#include "app/StaticInitialisers.h"
#include "foundation/References.h"
#include "gamedata/MatchData.h"
#include "gamedata/StatsDatabase.h"
#include "gamedata/X5GameSettings.h"
#include "people/PlayerModel.h"
#include "people/PlayerModels.h"
#include "people/models/Dressing.h"
#include "people/models/PeopleSetup.h"
#include "people/skinned/HardSkinned.h"
#include "people/skinned/SkinnedFrame.h"
#include "people/skinned/SoftSkinned.h"
#include "platform/dma/Dma.h"
#include "platform/gs/Gs.h"
#include "platform/gs/GsPng.h"
#include "render/ResourceTypes.h"
#include "render/images/BitMap.h"
#include "render/images/Texture.h"
#include "render/frame/PacketMemory.h"
#include "render/text/FontManager.h"
#include "tools/rendertool/DemoMeshes.h"
#include "tools/rendertool/PeopleView.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr std::uint32_t kPlayerBackdrop = 0x505050;  // grey (0xBBGGRR)

Vec4 PlayerCheckApply(const Matrix44& m, const Vec4& p) {
    return Vec4{p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
                p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
                p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2], 1.0f};
}

std::string Ascii(const UnicodeString& text) {
    std::string out;
    const unsigned short* s = text.GetBuffer();
    for (int i = 0; s != nullptr && i < text.GetLength(); ++i) out += s[i] < 128 ? char(s[i]) : '?';
    return out;
}

}  // namespace

int PlayerCheck(const std::string& dir, const std::string& disc, const std::string& clipName, int side, int slot) {
    std::filesystem::create_directories(dir);
    if (!OpenPeopleMatchView(disc)) return 1;
    View& view = View::m_instance;
    int failures = 0;
    // The kits the sides wear and the captains' armband colours.
    KitChoice kits;
    kits.ChooseKits();
    gOfficialsKitColour = gRefereeColourIndex;
    // The fonts the shirts' names and numbers are drawn in.
    FontManager::m_fm.SetGameVersion(X5GameSettings::m_GameVersion);
    FontManager::m_fm.LoadMenuFonts();
    FontManager::m_fm.LoadPlayerFonts();
    const StaticTeamData& team = side == 0 ? gMatchData.m_HomeTeam : gMatchData.m_AwayTeam;
    if (side < 0 || side > 1 || slot < 0 || slot >= StaticTeamData::kSquadSize || team.m_Squad[slot].IsEmpty()) {
        std::printf("error: no player in side %d slot %d\n", side, slot);
        return 1;
    }
    const StaticPlayerData& player = team.m_Squad[slot];
    LoadPeopleResources();
    PlayerModel* model = CreatePlayerModel(side, player.m_PlayerId, slot == 0);
    FinishPeopleSetup();
    IAL0_AnimatedSkeleton* skeleton = model != nullptr ? model->GetSkeleton() : nullptr;
    if (skeleton == nullptr || model->Level(0) == nullptr) {
        std::printf("error: the player's model has no skeleton or no levels\n");
        return 1;
    }
    skeleton->deferMatrices = false;
    IAL0_Animation* clip = IAL0_Animation::NewArray(1);
    if (clip == nullptr || !IAL0_Animation::SetFromPack(*AnimManager::GetAnimationPack(), *clip, clipName.c_str())) {
        std::printf("error: no clip %s\n", clipName.c_str());
        return 1;
    }
    IAL0_AnimationCard* card = IAL0_AnimationCard::Create(clip, 0.0f);
    skeleton->SetRootCard(card);
    IAL0_BeginFrame();
    IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps);
    IAL0_EndFrame();

    const UnicodeString shirtName = team.GetShirtName(player.m_PlayerId);
    std::printf("player %d %d team %d id %d number %d name %s kind %d levels %d\n", side, slot, int(team.m_TeamId),
                int(player.m_PlayerId), int(player.m_ShirtNumber), Ascii(shirtName).c_str(), model->m_Kind,
                model->LevelCount());
    if (const ModelLod* near = model->Level(0); near->m_pHard != nullptr) {
        std::printf("  meshes");
        for (const HardSkinnedMesh* mesh : near->m_pHard->meshes) std::printf(" %s", mesh->name.c_str());
        std::printf("\n");
        for (const HardSkinnedGroup* g : near->m_pHard->groups) {
            if (const BitMap* image = g->texture != nullptr ? g->texture->GetBitMap() : nullptr;
                image != nullptr && image->m_PixelFormat == KVO_GS_PSMT4 && image->m_pTexels != nullptr) {
                // A print: how many of its texels are drawn (not index 0).
                int drawn = 0;
                for (std::uint32_t i = 0; i < image->m_TexelSize; ++i)
                    drawn += (image->m_pTexels[i] & 0x0F) != 0 ? 1 : 0, drawn += (image->m_pTexels[i] >> 4) != 0 ? 1 : 0;
                std::printf("  wears %s (%d of %d texels printed)\n", g->texture->GetName(), drawn,
                            int(image->m_Width) * int(image->m_Height));
                if (drawn == 0) ++failures;  // a name or number that shows nothing
            } else {
                std::printf("  wears %s\n", g->texture ? g->texture->GetName() : "(no texture)");
            }
        }
    }

    // The camera looks at his front from where the main light comes (so his
    // front is lit), then he turns his back to it.
    float facing = 0.0f;
    if (const LightSet* set = LightSet::GetMainSet())
        for (int i = 0; i < set->m_nLights; ++i)
            if (set->m_pLights[i]->CastsShadow()) {
                const Vec4 d = set->m_pLights[i]->GetDirection(Vec4{0, 0, 0, 1});
                if (std::fabs(d.x) + std::fabs(d.z) > 1e-4f) facing = std::atan2(d.x, d.z);
                break;
            }
    Camera camera;
    camera.LookAt(Vec4{360.0f * std::sin(facing), 115.0f, 360.0f * std::cos(facing), 1.0f}, Vec4{0.0f, 88.0f, 0.0f, 1.0f});
    camera.UpdateMatrices();
    GsMemory& mem = Gs::Instance().Memory();
    const char* const views[2] = {"front", "back"};
    for (int v = 0; v < 2; ++v) {
        // Facing the camera, then turned away from it.
        model->m_Heading = v == 0 ? facing : facing + 3.14159265f;
        const float s = std::sin(model->m_Heading), c = std::cos(model->m_Heading);
        model->m_WorldMatrix = Matrix44{{{c, 0.0f, -s, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {s, 0.0f, c, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}};
        model->m_DrawMatrix = model->m_WorldMatrix;
        model->m_Visible = 1;
        // The match frame's test: the cut-out alpha test (a print's clear
        // texels are left out), depth greater or equal.
        if (!DrawSkinnedPeopleFrame(view, camera, kPlayerBackdrop, 0x5060Bull, [&] { model->Level(0)->QueueForDrawing(); }))
            ++failures;
        // The probes, on the skeleton's joints in the drawing's place: the
        // head box's middle, the chest (its number on the back view), the
        // right forearm and the right boot.
        const Matrix44* m = skeleton->DrawnMatrices();
        const Matrix44& w = model->m_WorldMatrix;
        auto at = [&](int joint, Vec4 offset) { return PlayerCheckApply(w, PlayerCheckApply(m[joint], offset)); };
        const Vec4 points[4] = {at(6, Vec4{0.0f, 11.0f, 0.0f, 1.0f}), at(4, Vec4{0.0f, 0.0f, 0.0f, 1.0f}),
                                at(10, Vec4{0.0f, 0.0f, 0.0f, 1.0f}), at(22, Vec4{0.0f, 0.0f, 0.0f, 1.0f})};
        const char* const names[4] = {"head", "chest", "forearm", "boot"};
        const std::uint32_t fbp = static_cast<std::uint32_t>(view.GetFrameValue(view.CurrentBuffer()) & 0x1FF);
        std::printf("view %s", views[v]);
        for (int i = 0; i < 4; ++i) {
            int px = -1, py = -1;
            const bool in = Project(camera, points[i], &px, &py);
            const std::uint32_t colour = in ? mem.ReadPixel(KVO_GS_PSMCT32, fbp * 32, 8, px, py) & 0xFFFFFF : kPlayerBackdrop;
            std::printf(" %s %d %d 0x%06x", names[i], px, py, colour);
            if (colour == kPlayerBackdrop) ++failures;
        }
        std::printf("\n");
        if (!kvoGsDumpVram(dir + "/player_" + views[v] + ".png", fbp * 32, 8, KVO_GS_PSMCT32, 0, 0, 512, 448)) ++failures;
    }
    ReleaseAllPlayerModels();
    FreePeopleResources();
    SkinnedManagers::Destroy();
    std::printf("%s\n", failures ? "player FAILED" : "player done");
    return failures ? 1 : 0;
}
