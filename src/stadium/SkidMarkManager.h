// The pitch's skid marks: when a player slides, a dark trail is laid on the
// grass under the sliding foot and mud sprays up. The manager traces one
// slide at a time into a ring of 25 segments (the 26th slide overwrites the
// oldest trail); the trails stay for the match, survive replays (saved
// before, restored after) and are recorded for replays while they grow.
//
// A tackle's slide tells the manager when it starts (with the sliding
// ankle) and when it ends; the manager asks the player's model where that
// foot is every frame.
#pragma once

#include "foundation/MathUtil.h"
#include "render/nodes/RenderNode.h"
#include "render/mesh/DynamicMesh.h"
#include "render/scene/Replayable.h"
#include "render/scene/SceneNode.h"

#include <cstdint>
#include <functional>
#include <string>

class AiPlayer;
class IAL0_AnimatedSkeleton;
class IAL0_Card;
struct IAL0_EventStruct;
class ParticleEffect;
class PlayerModel;
class Scene;
class XmlNode;

// The pictures of "skid.xml" for a weather ("CLEAR", "OVERCAST", "RAIN",
// "SNOW"): the block of that condition inside the "NORMAL" stadium block,
// else its "Default" block. False when neither gives a trail picture.
struct SkidPictures {
    std::string trail;
    std::string dust;
};
bool ReadSkidPictures(const XmlNode* root, const char* weather, SkidPictures& out);

// The one mud spray thrown up where a player slides.
class SkidMudSpray : public SceneNode, public Replayable {
public:
    static constexpr int kEffects = 1;
    // The effect made from "SKIDMUD_TEMPLATE" (none without the template);
    // added to the scene with priority 8 when one is given.
    explicit SkidMudSpray(Scene* scene);
    ~SkidMudSpray() override;

    // The effect's slot, or -1 while a spray is in use (nothing changes).
    int Start(const Vec4& position, const Vec4& velocity);
    // Frees the slot once its effect no longer emits.
    void Stop();
    // index -1 stops every emitting effect; otherwise the effect restarts
    // when it had stopped and moves to the position and direction.
    void Set(int index, const Vec4& position, const Vec4& direction, bool refresh);
    void SaveBeforeReplay() {}
    void RestoreAfterReplay() { Set(m_Current, m_Position, m_Direction, true); }
    // The frame step of the effect (every run mode): its emission time and
    // particles; then Stop.
    void Step(float playbackSpeed);
    ParticleEffect* Effect(int index) const { return index >= 0 && index < kEffects ? m_Effects[index] : nullptr; }
    int InUse() const { return m_InUse; }
    int Current() const { return m_Current; }

    int Cull(DrawList&, const Camera&) override { return 2; }
    void RefreshRenderInstances() override {}
    void SaveState(void* state) override;
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

    Vec4 m_Position{0.0f, -1000.0f, 0.0f, 1.0f};
    Vec4 m_Direction{0.0f, 1.0f, 0.0f, 1.0f};

private:
    ParticleEffect* m_Effects[kEffects] = {};
    Scene* m_pScene = nullptr;
    std::int8_t m_InUse = 0;
    std::int8_t m_Current = -1;
};

// The trail node: 25 segments of 4 vertices each, a strip per segment.
class SkidMarks : public SceneNode, public Replayable {
public:
    static constexpr int kSegments = 25;
    static constexpr int kVertices = 4 * kSegments;
    static constexpr float kFullLength = 70.0f;
    static constexpr float kHalfWidth = 10.0f;

    // texture: the trail picture's name in the skids folder (empty: the
    // shader's own picture).
    explicit SkidMarks(const char* texture);
    ~SkidMarks() override;

    // The next ring segment (0-24, oldest first).
    int NextSegment();
    // The segment's 4 vertices collapsed at the point.
    void BeginSegment(int segment, const Vec4& point);
    // The segment stretched from its start to the point (a foot that has
    // not moved keeps the segment as it is); recorded for replays.
    void ExtendSegment(int segment, const Vec4& point);
    // Frame start: nothing written yet.
    void ClearChanged() { m_Changed = -1; }
    void Backup();
    void RestoreBackup();
    // Collapses the segment at the cursor.
    void ResetCursorSegment();

    // A vertex's position in scene units and its texture coordinates (1.0
    // = 4096).
    Vec4 VertexPosition(int vertex) const;
    void VertexTexCoords(int vertex, int& u, int& v) const;
    int Cursor() const { return m_Cursor; }
    const Vec4& SegmentStart(int segment) const { return m_Starts[segment]; }

    int Cull(DrawList&, const Camera&) override { return 2; }
    void Render() override;
    void RefreshRenderInstances() override;
    void SaveState(void* state) override;
    void Interpolate(const void* previous, const void* next, float fraction, float elapsed) override;

private:
    void WriteVertex(int vertex, const Vec4& point, int u, int v);

    DynamicMeshBuffer m_Buffer;
    RenderNode* m_pNode = nullptr;
    void* m_pOrderNode = nullptr;
    Matrix44 m_World{};
    DrawContext m_Context;
    RenderInstanceList m_Instances;
    std::uint16_t m_Cursor = 0;
    Vec4 m_Starts[kSegments]{};
    // This frame's write (the replay record).
    int m_Changed = -1;
    Vec4 m_ChangedEnd{};
    float m_ChangedLength = 0.0f;
    std::uint8_t* m_pBackup = nullptr;
};

class SkidMarkManager {
public:
    // The sliding leg's bones (thigh, calf, ankle) left and right.
    static constexpr int kBonePairs[3][2] = {{19, 23}, {20, 24}, {21, 25}};
    // What a slide names as its bone: the sliding ankle + 1.
    static constexpr int kSlideAnkleData = 22;
    // The slide clips' skeleton events: the start (its data record 586
    // holds the bone) and the end, each with the player's model as the
    // subscriber's user data.
    static constexpr std::uint32_t kSlideStartEvent = 126;
    static constexpr std::uint32_t kSlideEndEvent = 127;
    static constexpr std::uint32_t kSlideBoneDataId = 586;
    static int OnSlideEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* event, void* model);
    // The bone an event's payload {value, data id, data, kind} names (the
    // data + 1 of record 586), -1 when it names none.
    static int SlideBoneData(const IAL0_EventStruct* event);

    // Reads "skid.xml" for the match's weather, makes the mud spray and the
    // trail node and adds both to the scene with priority 8 (scene null:
    // none is added). The manager is reached through Current().
    explicit SkidMarkManager(Scene* scene, const char* weather);
    ~SkidMarkManager();
    SkidMarkManager(const SkidMarkManager&) = delete;
    SkidMarkManager& operator=(const SkidMarkManager&) = delete;
    static SkidMarkManager* Current() { return ms_pCurrent; }

    // Start-up: the tackles report their slides here.
    static void Install();

    // A slide starts with the model (the bone's event data: ankle + 1).
    void OnSkidStart(PlayerModel* model, int boneData, int playerId);
    void OnSkidEnd(const PlayerModel* model);
    // The match engine's stop: the skid ends when it is this player's.
    void StopForPlayer(int playerId);
    // Each frame after the people are posed.
    void Update();
    // Each frame, drawn or not: the spray's effect.
    void StepEffects(float playbackSpeed);
    void SaveBeforeReplay();
    void RestoreAfterReplay();
    void Reset();

    bool Active() const { return m_Active != 0; }
    int Segment() const { return m_Segment; }
    int Bone() const { return m_Bone; }
    SkidMarks* Marks() const { return m_pMarks; }
    SkidMudSpray* Spray() const { return m_pSpray; }
    const std::string& TrailPicture() const { return m_TrailPicture; }

    // What the match log hears: a start (player, bone, segment) or an end.
    static std::function<void(bool started, int player, int bone, int segment)> ms_Observer;
    // Where a model's bone is in the world (the people answer; tests give
    // their own). False when the model cannot answer.
    static bool (*ms_FootPoint)(const PlayerModel* model, int bone, Vec4& out);
    static bool (*ms_Mirrored)(const PlayerModel* model);
    // The model of a player (side 0 or 1, the player's id).
    static PlayerModel* (*ms_FindModel)(const AiPlayer* player);
    // The database id of the player a model shows (-1: none).
    static int (*ms_PlayerIdOf)(const PlayerModel* model);

private:
    void EndSkid();

    PlayerModel* m_pModel = nullptr;
    int m_PlayerId = -1;
    std::int8_t m_SprayHandle = -1;
    std::int32_t m_Active = 0;
    float m_FullLength = SkidMarks::kFullLength;
    std::int16_t m_Segment = -1;
    std::uint8_t m_Bone = 0;
    std::int32_t m_Started = 0;
    bool m_Saved = false;

    SkidMudSpray* m_pSpray = nullptr;
    SkidMarks* m_pMarks = nullptr;
    Scene* m_pScene = nullptr;
    std::string m_TrailPicture;
    static SkidMarkManager* ms_pCurrent;
};
