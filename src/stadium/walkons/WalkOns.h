// The people round the pitch who are not players: each side's manager,
// assistant coach, physio and substitutes on the benches, and the plain
// figures the stadium's layout asks for (photographers by the goals). One
// scene node, WalkOns, owns them all: it reads "config/walkons.xml", loads
// the models, places a person at every placement of each entry's locator,
// dresses the bench staff in their sides' clothes and faces, and each frame
// picks every person's level of detail by its distance from the camera and
// draws the visible ones from its Cull. The people are static models.
//
// A cut-scene that plays the bench staff with actors of its own hides the
// walk-on staff (StaffInCutscene) until it ends (CutsceneEnded).
#pragma once

#include "foundation/MathUtil.h"
#include "render/nodes/RenderNode.h"
#include "render/scene/SceneNode.h"
#include "stadium/scene/StadiumScene.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LightSet;
class Locator;
class MeshGroup;
class Texture;
class Volume;
class XmlNode;

// One entry of the file as read, before any model is loaded.
struct WalkOnFileEntry {
    enum Kind : std::int32_t { kPlain = 0, kManager = 1, kAssistant = 2, kPhysio = 3, kSubstitute = 4 };
    std::string locator;
    std::int32_t kind = kPlain;
    std::int32_t team = 0;
    std::vector<std::string> highMeshes;  // plain entries only
    std::string lowMesh;                  // plain entries only; may be empty
    float none = 0.0f, low = 0.0f, high = 0.0f;
};

// Reads the entries of a walk-on file's root: every child element is one
// entry. An entry without "LOCATOR" (or its label) or "LOD_DIST", or with a
// "SPECIAL" of an unknown type, is skipped with a debug line. Names longer
// than 63 characters count as missing.
std::vector<WalkOnFileEntry> ReadWalkOnEntries(const XmlNode* root);

// The level of detail of a person of an entry with the three distances at
// distance d from a camera of focal length f (pixels): 0 not drawn, 1 low,
// 2 high. e = d - f; the first of none, low, high that is not 0 and is at
// most e gives 0, 1 or 2; else 0 when d < high, otherwise 2.
int WalkOnDetailLevel(float none, float low, float high, float d, float f);

// The squad slot of the next bench player a substitute's face is taken
// from (the counter wraps to the first when it reaches the bench size), or
// -1 for a squad of 11 or fewer (who then wear the first face).
int WalkOnBenchSlot(int squadSize, std::uint8_t& counter);
// A substitute's face picture by the race code (0-8; others count 0).
const char* WalkOnFaceOfRace(int race);

class WalkOnPerson : public SceneNode {
public:
    WalkOnPerson() = default;
    ~WalkOnPerson() override;
    // The base Animate and Cull; Render hands the instances of the current
    // level to their order node.
    void Render() override;
    void RefreshRenderInstances() override;

    // Builds the person at a placement (position, facing) of entry r.
    void Setup(const Vec4& position, const Vec4& facing, int entry, const LightSet* lights, void* orderNode,
               MeshGroup* high, MeshGroup* low);
    // Every high-detail render node whose slot (its sub-mesh's texture name)
    // is the slot name, without regard to case, draws the texture. The node
    // is the model's: people sharing a model share what was set last.
    int SetTexture(const char* slot, Texture* texture);

    Matrix44 m_LowWorld{};
    Matrix44 m_HighWorld{};
    Matrix44 m_Placement{};
    Matrix44* m_pCurrentWorld = nullptr;
    std::int32_t m_Entry = 0;
    std::int32_t m_Hidden = 0;
    NodeLighting m_Lighting;
    RenderInstanceList m_High;
    RenderInstanceList m_Low;
    const Volume* m_pLowVolume = nullptr;
    const Volume* m_pHighVolume = nullptr;
    const Volume* m_pCurrentVolume = nullptr;
    std::int32_t m_DetailLevel = -1;
    void* m_pOrderNode = nullptr;
};

class WalkOns : public SceneNode {
public:
    struct Entry {
        std::int32_t modelCount = 0;
        std::vector<MeshGroup*> highModels;
        MeshGroup* lowModel = nullptr;
        float none = 0.0f, low = 0.0f, high = 0.0f;
        std::int32_t kind = 0;
        std::int32_t team = 0;
    };

    // Makes the match's walk-on people from "config/walkons.xml" (after the
    // scene: the locators and "DefaultLightSet" must be registered) and
    // sets gWalkOns.
    static WalkOns* Create(const char* file = "config/walkons.xml");

    WalkOns();
    ~WalkOns() override;

    // Chooses every person's level and draws the visible ones; always 5.
    int Cull(DrawList& list, const Camera& camera) override;
    void RefreshRenderInstances() override;

    void LoadWalkOns(const char* file);
    // Hides the bench staff (kinds 1-4) once until CutsceneEnded.
    void StaffInCutscene();
    void CutsceneEnded();
    MeshGroup* PickHighModel(int entry);
    MeshGroup* GetLowModel(int entry) const;
    int GetDetailLevel(int entry, float d, float f) const;
    // The level choice of one person against a camera position.
    void ChooseLevel(WalkOnPerson& person, const Vec4& camera, float focal) const;

    // People drawn by the last Cull (tools).
    int DrawnCount() const { return m_Drawn; }

    std::unique_ptr<WalkOnPerson[]> m_People;
    std::int32_t m_PersonCount = 0;
    WalkOnPerson* begin() const { return m_People.get(); }
    WalkOnPerson* end() const { return m_People.get() + (m_People ? m_PersonCount : 0); }
    std::int32_t m_EntryCount = 0;
    std::vector<Entry> m_Entries;
    std::int32_t m_StaffHidden = 0;
    int m_Drawn = 0;
    std::uint32_t m_PickState = 1;  // the substitutes' choice of model
};

extern WalkOns* gWalkOns;
