// One part file of a cut-scene scene: its camera, its animation pack, the
// people who act in it (actors: a role, a body animation, sub-animations
// and timed events), the props that move in it and the master events.
// The part is made from the compiled XML document the background load
// read into the part buffer, parsed over several calls, begun when it
// reaches the front of the manager's list and stepped once per frame.
//
// Part files are disc data: the part keeps at most 32 actors and four
// bottles, a binary value is used only within its byte count, and a
// position or angle list shorter than the part holds its last entry.
#pragma once

#include "foundation/MathUtil.h"
#include "presentation/CutsceneDatabase.h"

#include <cstdint>
#include <memory>
#include <vector>

class ChunkBlock;
class IAL0_Animation;
class IAL0_AnimationCard;
class PlayerModel;
class XmlNode;

namespace Cutscene {

constexpr int kMaxActors = 32;
constexpr int kMaxBottles = 4;
// A part frame moves the animations on by 20 ms.
constexpr float kFrameMilliseconds = 20.0f;

// The scene types of "TYPE".
enum SceneType { kNormal, kTunnel, kCrowd, kFlyIn, kTrophy };
int SceneTypeIndex(const char* name);
// The event codes of an event's "NAME" (0 when unknown).
int EventCodeIndex(const char* name);
// The prop types of an "OBJECT"'s "TYPE" (6, "ImportedObject", when unknown).
int PropTypeIndex(const char* name);

struct Event {
    int frame = 0;
    int code = 0;
};

// The cameras a part registers and shows by its tag (the camera task
// installs it; none installed: the parts show no camera of their own).
class CameraLink {
public:
    virtual ~CameraLink() = default;
    // Registers the camera of the "CAMERA" element (null: none) under the tag.
    virtual void AddCamera(const XmlNode* cameraElement, const char* tag) = 0;
    virtual void RemoveCamera(const char* tag) = 0;
    virtual void MakeCurrent(const char* tag, bool mirrored) = 0;
};
void SetCameraLink(CameraLink* link);
CameraLink* GetCameraLink();

// The match's people as the parts see them: who plays a role, and hiding
// and showing the match people (the manager installs the match's own).
class PeopleLink {
public:
    virtual ~PeopleLink() = default;
    virtual PlayerModel* ModelForRole(int role, int variant, int& crowdCounter, int& paramedicCounter, int& personSlot) = 0;
    virtual void ForgetCasting() = 0;
    virtual void HideMatchPeople(bool hide) = 0;
};

// The events a part, an actor or a prop may fire that reach beyond the
// cut-scene: 5 "Crowd Cheer", 6 "Camera Flash", 7 and 8 the commentary's
// cards; `side` is the part's team variant (0 home, 1 away; any other: a
// part of no one team). The manager
// installs the match's; none installed: they do nothing.
using WorldEventHook = void (*)(int code, int side);
void SetWorldEventHook(WorldEventHook hook);
// Whether the code is one of those (the hook's, not the part's own).
constexpr bool IsWorldEvent(int code) { return code >= 5 && code <= 8; }

class CutscenePart;

// One persistent record per actor index across the parts of a scene.
struct ActorSlot {
    PlayerModel* model = nullptr;
    std::int16_t lightState = 0;
    std::int16_t flashCountdown = 0;
    float blinkTimer = 0.0f;
};

class CutsceneActor {
public:
    CutsceneActor(const XmlNode* element, CutscenePart* part, int index);
    ~CutsceneActor();
    CutsceneActor(const CutsceneActor&) = delete;
    CutsceneActor& operator=(const CutsceneActor&) = delete;

    bool BindPerson(PeopleLink* people, int variant, int& crowdCounter, int& paramedicCounter);
    void AttachPerson(PlayerModel* model);
    void Begin();
    void UpdatePose();
    // The body posed at the part frame.
    void Pose(int frame);
    void Release();
    void Show(bool on);
    void FireEvents(int frame);

    int role = 0;
    int personSlot = -1;
    int index = 0;
    bool started = false;
    bool posed = false;
    bool hasLookAt = false;
    int subAnimations = 0;  // bits of the face and hand slots present
    PlayerModel* model = nullptr;
    std::vector<Event> events;
    char animationName[64] = {};

private:
    CutscenePart* m_pPart;
    IAL0_Animation* m_pAnimation = nullptr;
    IAL0_AnimationCard* m_pCard = nullptr;
};

class CutsceneProp {
public:
    CutsceneProp(const XmlNode* element, CutscenePart* part, int propIndex);
    // The position (and angles) of the frame: the list's entry, the last
    // one past its end; false for a prop without that list.
    bool PositionAt(int frame, Vec4& out) const;
    bool AnglesAt(int frame, Vec4& out) const;
    int type = 6;
    int sceneIndex = -1;  // the prop table's index (-1: none)
    std::vector<Event> events;
    bool visible = false;

private:
    static bool EntryAt(const std::uint8_t* list, std::uint32_t count, int frame, Vec4& out);
    CutscenePart* m_pPart;
    const std::uint8_t* m_pPositions = nullptr;
    std::uint32_t m_PositionCount = 0;
    const std::uint8_t* m_pAngles = nullptr;
    std::uint32_t m_AngleCount = 0;
};

class CutscenePart {
public:
    // Made from the part's document root (null: a part without elements).
    CutscenePart(const XmlNode* root, const char* fileName, int bufferHalf, int variant, const SceneDesc* scene,
                 int partIndex);
    ~CutscenePart();
    CutscenePart(const CutscenePart&) = delete;
    CutscenePart& operator=(const CutscenePart&) = delete;

    // One parse step; true when parsing is complete. The slots carry the
    // first part's actors to the scene's later parts.
    bool Parse(ActorSlot (&slots)[kMaxActors], PeopleLink* people, int incidentEnd);
    void Begin();
    // Shows one frame; true once every frame has been shown.
    bool Step();
    // An event of the part, an actor or a prop that reaches the match (the
    // hook's), with the part's team variant as the side.
    void FireWorldEvent(int code) const;


    bool IsParsed() const { return m_ParseState > 6; }
    int FrameCount() const { return m_FrameCount; }
    int Frame() const { return m_Frame; }
    int PartIndex() const { return m_PartIndex; }
    int BufferHalf() const { return m_BufferHalf; }
    int SceneTypeOf() const { return m_SceneType; }
    bool Mirrored() const { return m_Mirrored; }
    const SceneDesc* Scene() const { return m_pScene; }
    const char* FileName() const { return m_FileName; }
    const char* CameraTag() const { return m_CameraTag; }
    const ChunkBlock* AnimationPack() const { return m_pPack.get(); }
    const std::vector<std::unique_ptr<CutsceneActor>>& Actors() const { return m_Actors; }
    const std::vector<std::unique_ptr<CutsceneProp>>& Props() const { return m_Props; }
    const std::vector<Event>& MasterEvents() const { return m_MasterEvents; }
    // Where the part is played (centimetres).
    Vec4 location{0.0f, 0.0f, 0.0f, 1.0f};
    ActorSlot* slots = nullptr;

private:
    void FireMasterEvents(int frame, bool world);

    const XmlNode* m_pRoot;
    std::unique_ptr<ChunkBlock> m_pPack;
    std::vector<std::unique_ptr<CutsceneActor>> m_Actors;
    std::vector<std::unique_ptr<CutsceneProp>> m_Props;
    std::vector<Event> m_MasterEvents;
    const SceneDesc* m_pScene;
    PeopleLink* m_pPeople = nullptr;
    int m_ParseState = 1;
    int m_SceneType = 0;
    int m_Frame = 0;
    int m_FrameCount = 0;
    int m_BufferHalf;
    int m_Bottles = 0;
    int m_PartIndex;
    int m_Variant;
    int m_CrowdCounter = 0;
    int m_ParamedicCounter = 0;
    bool m_LastFrame = false;
    bool m_Mirrored = false;
    bool m_Begun = false;
    bool m_HidPeople = false;
    char m_CameraTag[32] = {};
    char m_FileName[72] = {};
};

// Reads the events of a "SCRIPT" element.
void ReadEvents(const XmlNode* script, std::vector<Event>& out);

}  // namespace Cutscene
