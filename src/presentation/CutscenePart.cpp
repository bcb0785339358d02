/*
 * Turns one part document of a cut-scene into actors, props and timed events, and plays them frame
 * by frame. A CutscenePart is built up by repeated Parse calls, Begin then takes over the camera
 * and the models once, and each Step fires the events of one frame, poses the actors and moves the
 * frame on. Actors and props point back to their part for its location and mirroring, so they must
 * not outlive it. The slots handed to Parse carry people from a scene's first part to its later
 * ones, so the first part has to be cast before the others. Position lists and the animation pack
 * are used in place, so the document must stay in memory as long as the part.
 */
#include "presentation/CutscenePart.h"

#include "anim/ChunkRecord.h"
#include "anim/IAL0_AnimatedSkeleton.h"
#include "anim/IAL0_Card.h"
#include "foundation/BackgroundFileLoad.h"
#include "foundation/FixedPool.h"
#include "foundation/XmlNode.h"
#include "people/LodModelLimits.h"
#include "people/PlayerModel.h"
#include "stadium/walkons/WalkOns.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace Cutscene {

namespace {

// Not owned: nothing here deletes it. Parts look it up when they are made, begun and destroyed, so
// it must stay valid until it is replaced or set to null.
CameraLink* s_pCameraLink = nullptr;

// The order matches the SceneType enum, as the index found here is stored as the scene type.
const char* const kSceneTypes[] = {"Normal", "Tunnel", "Crowd", "FlyIn", "Trophy"};
// The place in the table is the event code that the switches below test, so entries cannot be
// reordered. "Show" is 1, "Crowd Cheer" to "Commentary Yellow Card" are 5 to 8, the range of
// IsWorldEvent, and "Flash Lighting" is 12.
const char* const kEventNames[] = {"Nothing",        "Show",           "Hide",         "To Unit Scale",
                                   "To Stats Scale", "Crowd Cheer",    "Camera Flash", "Commentary Red Card",
                                   "Commentary Yellow Card", "Force Max LOD", "Use Normal LOD", "Force Mid LOD",
                                   "Flash Lighting"};
// Runs parallel to kPropSceneIndex, so both tables must grow together. "Bottle" is entry 5, which
// Parse tests by number; its scene index 4 is the first of the four (4 to 7) kept for bottles, and
// "Stretcher" therefore starts at 10, after the ball's 9.
const char* const kPropTypes[] = {"Ball",           "Red Card", "Yellow Card", "Sub Board", "Trophy",      "Bottle",
                                  "ImportedObject", "Locator",  "Stretcher",   "Bag",       "Corner Flag"};
// The prop table's index of each prop type (-1: none; bottles count on).
const int kPropSceneIndex[] = {9, 0, 1, 2, 3, 4, -1, -1, 10, 11, 12};

// Looks at direct children only, ignores case and returns the first match. A null node gives null,
// which lets calls be nested without checking each level, as for CAMERAS and then CAMERA.
const XmlNode* PartChild(const XmlNode* node, const char* name)
{
    if (node == nullptr) return nullptr;
    for (const XmlNode* c = node->FirstChild(); c != nullptr; c = c->NextSibling())
        if (strcasecmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

// A missing node or value gives an empty string, and text that is too long is cut to size - 1
// characters, so the result is terminated in both cases.
void CopyText(const XmlNode* node, char* out, std::size_t size)
{
    const char* text = node != nullptr ? node->NodeValue() : "";
    std::snprintf(out, size, "%s", text != nullptr ? text : "");
}

// Copies the bytes instead of casting the pointer, so the list data needs no particular alignment.
float ReadFloat(const std::uint8_t* p)
{
    float f;
    std::memcpy(&f, p, sizeof f);
    return f;
}

// The frame's matrix of the model's drawing, from the skeleton's root: at
// the cut-scene location, reflected in the pitch's long axis (x negated)
// when the part plays mirrored.
void PlaceModel(PlayerModel& model, const Vec4& location, bool mirrored)
{
    IAL0_AnimatedSkeleton* skeleton = model.GetSkeleton();
    if (skeleton == nullptr) return;
    Matrix44& root = skeleton->root;
    // Negating row 0 and column 0 except for their shared element reflects the pose on both sides,
    // so the rotation keeps its handedness and the model is not turned inside out. This comes
    // before the location is added, which is itself not reflected: a root x of 300 with a location
    // x of 1000 ends at -300 + 1000 = 700.
    if (mirrored) {
        root.m[0][1] = -root.m[0][1];
        root.m[0][2] = -root.m[0][2];
        root.m[1][0] = -root.m[1][0];
        root.m[2][0] = -root.m[2][0];
        root.m[3][0] = -root.m[3][0];
    }
    root.m[3][0] += location.x;
    root.m[3][1] += location.y;
    root.m[3][2] += location.z;
    model.m_Evaluated = 1;
    // Keeps the model's own position in step with the root that was just moved.
    model.m_Position = Vec4{root.m[3][0], root.m[3][1], root.m[3][2], 1.0f};
}

}  // namespace

WorldEventHook s_WorldEventHook = nullptr;
void SetWorldEventHook(WorldEventHook hook) { s_WorldEventHook = hook; }

void SetCameraLink(CameraLink* link) { s_pCameraLink = link; }
CameraLink* GetCameraLink() { return s_pCameraLink; }

int SceneTypeIndex(const char* name) { return NameIndexIn(kSceneTypes, name, 0); }
int EventCodeIndex(const char* name) { return NameIndexIn(kEventNames, name, 0); }
// An unknown type becomes 6, whose scene index is -1: the prop is still made, with its lists and
// events, but starts invisible in Begin.
int PropTypeIndex(const char* name) { return NameIndexIn(kPropTypes, name, 6); }

// Appends to the list without clearing it and takes each child element as an event, whatever its
// tag. An event without a TIME falls on frame 0.
void ReadEvents(const XmlNode* script, std::vector<Event>& out)
{
    if (script == nullptr) return;
    for (const XmlNode* e = script->FirstChild(); e != nullptr; e = e->NextSibling()) {
        const XmlNode* time = PartChild(e, "TIME");
        const XmlNode* name = PartChild(e, "NAME");
        out.push_back(Event{time != nullptr ? time->NodeIntValue() : 0, EventCodeIndex(name != nullptr ? name->NodeValue() : nullptr)});
    }
}

// ------------------------------------------------------------------ actors

CutsceneActor::CutsceneActor(const XmlNode* element, CutscenePart* part, int actorIndex) : index(actorIndex), m_pPart(part)
{
    const XmlNode* type = PartChild(element, "TYPE");
    role = RoleIndex(type != nullptr ? type->NodeValue() : nullptr);
    static const char* const kSubs[] = {"FACESCRIPT", "LEFTHANDMIDSCRIPT", "LEFTHANDHIGHSCRIPT", "RIGHTHANDMIDSCRIPT",
                                        "RIGHTHANDHIGHSCRIPT"};
    for (int i = 0; i < 5; ++i) {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        const XmlNode* sub = PartChild(element, kSubs[i]);
        // Only the presence of data is kept, one bit per name in the order of kSubs: a face script
        // and a right hand mid script give 1 | 8 = 9.
        if (sub != nullptr && sub->BinaryValue(data, size) && size > 0) subAnimations |= 1 << i;
    }
    CopyText(PartChild(element, "ANIMATIONNAME"), animationName, sizeof animationName);
    const ChunkBlock* pack = part->AnimationPack();
    if (pack != nullptr && animationName[0] != '\0') {
        m_pAnimation = NewFromPool<IAL0_Animation>();
        // A clip that cannot be set from the pack is dropped at once, so a null m_pAnimation is
        // the one sign of "no clip". Begin then makes no card, and Pose leaves the body alone.
        if (m_pAnimation != nullptr && !IAL0_Animation::SetFromPack(*pack, *m_pAnimation, animationName)) {
            delete m_pAnimation;
            m_pAnimation = nullptr;
        }
    }
    if (const XmlNode* look = PartChild(element, "LOOKATANIM")) {
        // The probe is thrown away; only whether the look-at clip could be set is remembered.
        IAL0_Animation probe;
        hasLookAt = pack != nullptr && IAL0_Animation::SetFromPack(*pack, probe, look->NodeValue());
    }
    ReadEvents(PartChild(element, "SCRIPT"), events);
}

CutsceneActor::~CutsceneActor()
{
    Release();
    delete m_pCard;
    delete m_pAnimation;
}

// The two counters belong to the part and pass by reference through its actors in list order, so
// the link can count on from one actor to the next. Returns false when nobody was found, which
// leaves the actor without a model and idle.
bool CutsceneActor::BindPerson(PeopleLink* people, int variant, int& crowdCounter, int& paramedicCounter)
{
    model = people != nullptr ? people->ModelForRole(role, variant, crowdCounter, paramedicCounter, personSlot) : nullptr;
    return model != nullptr;
}

void CutsceneActor::AttachPerson(PlayerModel* m) { model = m; }

void CutsceneActor::Show(bool on)
{
    if (model != nullptr) model->m_Hidden = !on;
}

// Called from Begin and UpdatePose, which both return early without a model, so an actor with no
// person fires none of its events, not even those that reach the match.
void CutsceneActor::FireEvents(int frame)
{
    for (const Event& e : events) {
        if (e.frame != frame) continue;
        if (IsWorldEvent(e.code)) {
            m_pPart->FireWorldEvent(e.code);
            continue;
        }
        switch (e.code) {
        case 1: Show(true); break;
        case 2: Show(false); break;
        case 9: if (model) { model->m_MinLevel = 0; Show(true); } break;
        case 10: if (model) { model->m_MinLevel = -1; Show(true); } break;
        // A model with a single level has no level 1 to ask for, so its setting stays as it is,
        // but it is still shown.
        case 11: if (model) { if (model->LevelCount() > 1) model->m_MinLevel = 1; Show(true); } break;
        case 12:
            // Counts 50 posed frames, two seconds at 25 part frames a second. UpdatePose does the
            // counting, and the slot outlives the part, so a flash can run on into the scene's
            // next part.
            if (m_pPart->slots != nullptr && index < kMaxActors) m_pPart->slots[index].flashCountdown = 2 * 25;
            break;
        default: break;
        }
    }
}

void CutsceneActor::Begin()
{
    if (model == nullptr) return;
    if (IAL0_AnimatedSkeleton* skeleton = model->GetSkeleton()) {
        // Clears the scale and root left over from the match before the first pose.
        skeleton->scale = 1.0f;
        skeleton->root = Matrix44{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    }
    model->m_ControlMode = 1;
    model->m_Hidden = false;
    // A manager, assistant coach or physio of the scene: the bench's own
    // stand-ins by the pitch step aside until it ends.
    if (personSlot >= 0 && personSlot <= 5 && gWalkOns != nullptr) gWalkOns->StaffInCutscene();
    if (m_pCard == nullptr && m_pAnimation != nullptr) m_pCard = IAL0_AnimationCard::Create(m_pAnimation, 0.0f);
    // Comes after the model is unhidden, so that a hide event on the first frame wins.
    FireEvents(m_pPart->Frame());
    started = true;
}

void CutsceneActor::UpdatePose()
{
    if (model == nullptr) return;
    ActorSlot* slot = m_pPart->slots != nullptr && index < kMaxActors ? &m_pPart->slots[index] : nullptr;
    // State 3 lasts while the countdown runs: a count of 50 gives 50 frames in state 3, and the
    // frame after them sets 0 again. Other light states are left untouched.
    if (slot != nullptr && slot->flashCountdown > 0) {
        --slot->flashCountdown;
        slot->lightState = 3;
    } else if (slot != nullptr && slot->lightState == 3) {
        slot->lightState = 0;
    }
    Pose(m_pPart->Frame());
    FireEvents(m_pPart->Frame());
    posed = true;
}

void CutsceneActor::Pose(int frame)
{
    if (model == nullptr) return;
    IAL0_AnimatedSkeleton* skeleton = model->GetSkeleton();
    if (skeleton != nullptr && m_pCard != nullptr) {
        // The part's frame gives the card's time: one part frame, 20 ms.
        m_pCard->SetTime(0, float(frame) * kFrameMilliseconds);
        skeleton->SetRootCard(m_pCard);
        // The clip places the person itself (its absolute root pose), where
        // in the match the character's position does.
        const bool ownerPlaces = skeleton->ownerPlacesRoot;
        // The flag is changed only for this evaluation and then put back, because the match relies
        // on it once the model returns.
        skeleton->ownerPlacesRoot = false;
        IAL0_UpdateHierarchy(skeleton, IAL0_AnimatedSkeleton::kAllSteps | IAL0_AnimatedSkeleton::kAbsoluteRoot);
        skeleton->ownerPlacesRoot = ownerPlaces;
        // The card belongs to this actor and is deleted with it, so the skeleton must not keep
        // pointing to it.
        skeleton->SetRootCard(nullptr);
        PlaceModel(*model, m_pPart->location, m_pPart->Mirrored());
    }
}

// Gives the model back to the match with normal control and no forced level, but hidden. The
// part's destructor asks for the match people to be shown only after its actors have gone through
// here.
void CutsceneActor::Release()
{
    if (model == nullptr) return;
    // An actor that never began left its model as the match has it.
    if (!started) {
        model = nullptr;
        return;
    }
    model->m_ControlMode = 0;
    model->m_MinLevel = -1;
    model->m_Hidden = true;
    started = false;
    model = nullptr;
}

// ------------------------------------------------------------------- props

CutsceneProp::CutsceneProp(const XmlNode* element, CutscenePart* part, int propIndex) : m_pPart(part)
{
    (void)propIndex;
    const XmlNode* typeNode = PartChild(element, "TYPE");
    type = PropTypeIndex(typeNode != nullptr ? typeNode->NodeValue() : nullptr);
    sceneIndex = kPropSceneIndex[type];
    const auto list = [&](const char* name, const std::uint8_t*& at, std::uint32_t& count) {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        const XmlNode* n = PartChild(element, name);
        if (n == nullptr || !n->BinaryValue(data, size) || size < 4) return;
        at = data + 4;  // after the list's leading word
        // Each entry is three floats, 12 bytes, and an incomplete one at the end is dropped: a
        // value of 44 bytes holds (44 - 4) / 12 = 3 entries. A missing or too short value leaves
        // the list null with a count of 0.
        count = (size - 4) / 12;
    };
    list("POSLIST", m_pPositions, m_PositionCount);
    list("ANGLIST", m_pAngles, m_AngleCount);
    ReadEvents(PartChild(element, "SCRIPT"), events);
}

bool CutsceneProp::EntryAt(const std::uint8_t* list, std::uint32_t count, int frame, Vec4& out)
{
    if (list == nullptr || count == 0) return false;
    // Clamps the frame to the list: with 3 entries, frame 7 reads entry 2 at byte 24, and a
    // negative frame reads entry 0. The zero count was turned away above, so count - 1 cannot wrap
    // round.
    const std::uint32_t i = frame < 0 ? 0 : std::uint32_t(frame) >= count ? count - 1 : std::uint32_t(frame);
    const std::uint8_t* p = list + 12 * i;
    out = Vec4{ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8), 1.0f};
    return true;
}

bool CutsceneProp::PositionAt(int frame, Vec4& out) const
{
    if (!EntryAt(m_pPositions, m_PositionCount, frame, out)) return false;
    out.x += m_pPart->location.x;
    out.y += m_pPart->location.y;
    out.z += m_pPart->location.z;
    if (m_pPart->Mirrored()) out.x = -out.x;
    return true;
}

bool CutsceneProp::AnglesAt(int frame, Vec4& out) const
{
    if (!EntryAt(m_pAngles, m_AngleCount, frame, out)) return false;
    // The list holds degrees; the factor is pi / 180, so 90 becomes about 1.5708 radians.
    out.x *= 0.0174533f;
    out.y *= 0.0174533f;
    out.z *= 0.0174533f;
    // A reflection in x turns the angles about the y and z axes the other way and leaves the one
    // about x as it is.
    if (m_pPart->Mirrored()) {
        out.y = -out.y;
        out.z = -out.z;
    }
    return true;
}

// -------------------------------------------------------------------- part

CutscenePart::CutscenePart(const XmlNode* root, const char* fileName, int bufferHalf, int variant, const SceneDesc* scene,
                           int partIndex)
    : m_pRoot(root), m_pScene(scene), m_BufferHalf(bufferHalf), m_PartIndex(partIndex), m_Variant(variant)
{
    // Read before the camera is registered, as this stored copy is the key for adding, choosing
    // and removing it. A tag over 31 characters is cut the same way for all three.
    CopyText(PartChild(root, "CAMERATAG"), m_CameraTag, sizeof m_CameraTag);
    const XmlNode* type = PartChild(root, "TYPE");
    m_SceneType = SceneTypeIndex(type != nullptr ? type->NodeValue() : nullptr);
    if (s_pCameraLink != nullptr) s_pCameraLink->AddCamera(PartChild(PartChild(root, "CAMERAS"), "CAMERA"), m_CameraTag);
    const XmlNode* frames = PartChild(root, "NUMFRAMES");
    m_FrameCount = frames != nullptr ? frames->NodeIntValue() : 0;
    // With no frames, the first Step reports the part as finished.
    if (m_FrameCount < 0) m_FrameCount = 0;
    std::snprintf(m_FileName, sizeof m_FileName, "%s", fileName != nullptr ? fileName : "");
}

CutscenePart::~CutscenePart()
{
    // The actors' last poses may still wait to be worked out when they are
    // drawn, from this part's clips: they are worked out before the clips go
    // (a cut-scene skipped from the pad went at the frame it was posed).
    IAL0_ResolveDeferredPoses();
    if (m_BufferHalf >= 0) FreePartBufferHalf(m_BufferHalf);
    if (s_pCameraLink != nullptr) s_pCameraLink->RemoveCamera(m_CameraTag);
    m_Actors.clear();  // each releases its model
    m_Props.clear();
    // Only a part that hid the match people brings them back, so one dropped before its turn
    // changes nothing. The same holds for the model limits below.
    if (m_HidPeople && m_pPeople != nullptr) m_pPeople->HideMatchPeople(false);
    if (m_Begun) {
        SetLodModelLimit(0, 6);
        SetLodModelLimit(1, 6);
    }
}

// Does one state per call to spread the work over frames: pack, actors, casting, master events,
// props, mirroring. The sixth call returns true, as do later ones, which do nothing more. The
// order matters: actors look for their clips in the pack when they are made, and casting needs the
// actors.
bool CutscenePart::Parse(ActorSlot (&actorSlots)[kMaxActors], PeopleLink* people, int incidentEnd)
{
    slots = actorSlots;
    m_pPeople = people;
    switch (m_ParseState) {
    case 1: {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        const XmlNode* animation = PartChild(m_pRoot, "ANIMATION");
        // The pack's records are read in place as words: its bytes start on
        // a 16-byte boundary, as the part tool writes them.
        if (animation != nullptr && animation->BinaryValue(data, size) && size > 0 &&
            (reinterpret_cast<std::uintptr_t>(data) & 15u) == 0) {
            // Without a usable pack m_pPack stays null, and parsing goes on with actors that have
            // no clips.
            m_pPack = std::make_unique<ChunkBlock>();
            m_pPack->Attach(data, size);
        }
        m_ParseState = 2;
        return false;
    }
    case 2:
        if (const XmlNode* actors = PartChild(m_pRoot, "ACTORS")) {
            for (const XmlNode* a = actors->FirstChild(); a != nullptr; a = a->NextSibling()) {
                if (strcasecmp(a->NodeName(), "ACTOR") != 0) continue;
                // Keeps each actor's index below kMaxActors, so it can index the slots directly.
                if (int(m_Actors.size()) >= kMaxActors) break;  // further actors are ignored
                m_Actors.push_back(std::make_unique<CutsceneActor>(a, this, int(m_Actors.size())));
            }
        }
        m_ParseState = 3;
        return false;
    case 3:
        if (m_PartIndex == 0) {
            // The first part starts a new scene, so the casting and slots of the scene before are
            // wiped before its own people are stored. Later parts take the model stored under the
            // same actor index, so actor 3 stays the same person throughout.
            if (people != nullptr) people->ForgetCasting();
            for (ActorSlot& s : actorSlots) s = ActorSlot{};
            for (auto& actor : m_Actors) {
                actor->BindPerson(people, m_Variant, m_CrowdCounter, m_ParamedicCounter);
                actorSlots[actor->index].model = actor->model;
            }
        } else {
            for (auto& actor : m_Actors) actor->AttachPerson(actorSlots[actor->index].model);
        }
        m_ParseState = 4;
        return false;
    case 4:
        ReadEvents(PartChild(PartChild(m_pRoot, "MASTERLOCATOR"), "SCRIPT"), m_MasterEvents);
        m_ParseState = 5;
        return false;
    case 5:
        if (const XmlNode* objects = PartChild(m_pRoot, "OBJECTS")) {
            for (const XmlNode* o = objects->FirstChild(); o != nullptr; o = o->NextSibling()) {
                if (strcasecmp(o->NodeName(), "OBJECT") != 0) continue;
                auto prop = std::make_unique<CutsceneProp>(o, this, int(m_Props.size()));
                if (prop->type == 5) {
                    // Four bottles at most: a fifth plays no scene object.
                    prop->sceneIndex = m_Bottles < kMaxBottles ? 4 + m_Bottles : -1;
                    ++m_Bottles;
                }
                m_Props.push_back(std::move(prop));
            }
        }
        m_ParseState = 6;
        return false;
    case 6:
        // Only a scene with a zone other than 255 can be mirrored, and only for an incident at end
        // 1. It is settled before parsing completes, since Begin hands it to the camera.
        if (m_pScene != nullptr && m_pScene->Zone() != 255) m_Mirrored = incidentEnd == 1;
        m_ParseState = 7;
        return true;
    default:
        return true;
    }
}

void CutscenePart::FireWorldEvent(int code) const
{
    if (s_WorldEventHook != nullptr) s_WorldEventHook(code, m_Variant);
}

// Applies the part's own events to all its actors at once. With world false, events meant for the
// match are skipped, so frame 0 can be run in Begin and again in Step without sending them twice.
void CutscenePart::FireMasterEvents(int frame, bool world)
{
    for (const Event& e : m_MasterEvents) {
        if (e.frame != frame) continue;
        // Once for the part, not once an actor.
        if (IsWorldEvent(e.code)) {
            if (world) FireWorldEvent(e.code);
            continue;
        }
        for (auto& actor : m_Actors) {
            switch (e.code) {
            case 1: actor->Show(true); break;
            case 2: actor->Show(false); break;
            case 9: if (actor->model) actor->model->m_MinLevel = 0; break;
            case 10: if (actor->model) actor->model->m_MinLevel = -1; break;
            case 12:
                if (actor->index < kMaxActors) slots[actor->index].flashCountdown = 2 * 25;
                break;
            default: break;
            }
        }
    }
}

void CutscenePart::Begin()
{
    const bool crowd = m_pScene != nullptr && (m_pScene->HasRole(66) || m_pScene->HasRole(67));
    // Scenes with role 66 or 67 get a higher limit for the first kind of model, 12 instead of 8.
    SetLodModelLimit(0, crowd ? 12 : 8);
    SetLodModelLimit(1, 17);
    if (s_pCameraLink != nullptr) s_pCameraLink->MakeCurrent(m_CameraTag, m_Mirrored);
    if (m_pPeople != nullptr) {
        m_pPeople->HideMatchPeople(true);
        m_HidPeople = true;
    }
    m_Begun = true;
    // The first frame's showing and hiding before the actors begin; what
    // reaches the match goes once, with the first step.
    FireMasterEvents(0, false);
    // Each actor's Begin unhides its model, so a master hide on frame 0 takes hold again when the
    // first Step repeats that frame.
    for (auto& actor : m_Actors) actor->Begin();
    for (auto& prop : m_Props) prop->visible = prop->sceneIndex >= 0;
}

bool CutscenePart::Step()
{
    // The end is reported one call after the last frame: a part of 3 frames returns false three
    // times and true on the fourth call, which shows nothing.
    if (m_Frame >= m_FrameCount) return true;
    // Master events go first, so an actor's own event on the same frame has the last word.
    FireMasterEvents(m_Frame, true);
    for (auto& actor : m_Actors) actor->UpdatePose();
    for (auto& prop : m_Props) {
        for (const Event& e : prop->events) {
            if (e.frame != m_Frame) continue;
            if (e.code == 1 || e.code == 2) prop->visible = e.code == 1;
            if (IsWorldEvent(e.code)) FireWorldEvent(e.code);
        }
    }
    // Moves on only after events and poses, as the actors read Frame() for the frame being shown.
    ++m_Frame;
    m_LastFrame = m_Frame == m_FrameCount;
    return false;
}

}  // namespace Cutscene
