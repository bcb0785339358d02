/*
 * Draws the trail and the mud of a sliding player, one slide at a time. Clip events reach
 * OnSlideEvent, which reserves a quad in SkidMarks and an effect in SkidMudSpray. Update then
 * follows the foot, stretching that quad from the slide's first point, until an end event or the
 * tackle hook leads to EndSkid. Finished quads stay in the mesh until the ring of segments comes
 * round to them again. For replays, both drawing classes record their state per frame and play it
 * back through the same methods the live slide uses.
 */
#include "stadium/SkidMarkManager.h"

#include "anim/IAL0_Events.h"
#include "anim/ChunkRecord.h"
#include "foundation/Conversions.h"
#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "match/AiPlayer.h"
#include "matchai/onball/PaTackle.h"
#include "platform/kernel/Kernel.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/images/TexManager.h"
#include "render/scene/RenderGraph.h"
#include "render/scene/Scene.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kSkidFolder = "resources\\global\\skids\\";
// Positions are kept in fifths of a scene unit, 10 units above the grass
// (lower, the grass's depth hides them).
constexpr float kSkidFixed = 5.0f;
constexpr std::int16_t kSkidHeight = 50;
constexpr std::uint8_t kSkidStartColour[4] = {90, 90, 90, 128};
constexpr std::uint8_t kSkidEndColour[4] = {90, 90, 91, 128};
constexpr int kSkidReplayBytes = 48;
constexpr int kMudReplayBytes = 48;

// The clamp comes before the cast because converting a float outside the int16 range is undefined.
// 12.34 becomes 61.7 and is stored as 62; anything beyond about 6553 units sticks at the limit.
std::int16_t SkidFixed(float v) {
    float f = std::round(v * kSkidFixed);
    f = f > 32767.0f ? 32767.0f : (f < -32768.0f ? -32768.0f : f);
    return static_cast<std::int16_t>(f);
}

// Returns the first WEATHER child whose CONDITION matches. Children without the attribute are
// passed over, and a null condition matches nothing.
const XmlNode* SkidWeatherBlock(const XmlNode* stadium, const char* condition) {
    for (const XmlNode* w = stadium->FirstChild(); w != nullptr; w = w->NextSibling()) {
        if (std::strcmp(w->NodeName(), "WEATHER") != 0) continue;
        const XmlNode* c = w->GetAttribute("CONDITION");
        const char* value = c ? c->AttributeValue() : nullptr;
        if (value != nullptr && condition != nullptr && Utils::CompareFolded(value, condition) == 0) return w;
    }
    return nullptr;
}

// A rejected name does not end the search: a later child with the same node name can still supply
// one. The limit of 63 characters keeps folder plus name within the 160-byte path buffers they are
// printed into.
std::string SkidImageOf(const XmlNode* block, const char* child) {
    if (block == nullptr) return {};
    for (const XmlNode* c = block->FirstChild(); c != nullptr; c = c->NextSibling()) {
        if (std::strcmp(c->NodeName(), child) != 0) continue;
        const XmlNode* a = c->GetAttribute("IMAGE_NAME");
        const char* v = a ? a->AttributeValue() : nullptr;
        // A name that would leave the skids folder is not taken.
        if (v != nullptr && v[0] != '\0' && std::strstr(v, "..") == nullptr && std::strlen(v) < 64) return v;
    }
    return {};
}

bool SkidFootPointOfModel(const PlayerModel*, int, Vec4&) { return false; }
bool SkidNotMirrored(const PlayerModel*) { return false; }
PlayerModel* SkidNoModel(const AiPlayer*) { return nullptr; }

}  // namespace

// The result speaks for the trail picture alone: a block with only SKID_DUST returns false yet
// fills out.dust, which the manager still loads.
bool ReadSkidPictures(const XmlNode* root, const char* weather, SkidPictures& out) {
    out = SkidPictures{};
    if (root == nullptr) return false;
    const XmlNode* stadium = nullptr;
    for (const XmlNode* s = root->FirstChild(); s != nullptr && stadium == nullptr; s = s->NextSibling()) {
        if (std::strcmp(s->NodeName(), "STADIUM") != 0) continue;
        const XmlNode* t = s->GetAttribute("TYPE");
        const char* value = t ? t->AttributeValue() : nullptr;
        if (value != nullptr && Utils::CompareFolded(value, "NORMAL") == 0) stadium = s;
    }
    if (stadium == nullptr) return false;
    const XmlNode* block = SkidWeatherBlock(stadium, weather);
    // Default stands in for a missing weather block as a whole; a block that exists but lacks a
    // picture does not borrow it from Default.
    if (block == nullptr) block = SkidWeatherBlock(stadium, "Default");
    out.trail = SkidImageOf(block, "SKID");
    out.dust = SkidImageOf(block, "SKID_DUST");
    return !out.trail.empty();
}

// ------------------------------------------------------------ SkidMudSpray

SkidMudSpray::SkidMudSpray(Scene* scene) : Replayable(kMudReplayBytes), m_pScene(scene) {
    m_Flags = 6;
    const ParticleTemplate* t = ParticleSystem::FindTemplate("SKIDMUD_TEMPLATE");
    if (t == nullptr) {
        kvoPrintf("skid marks: no particle template \"SKIDMUD_TEMPLATE\"; no mud sprays\n");
        return;
    }
    // The effects wait far below the ground until a slide places them.
    for (ParticleEffect*& e : m_Effects) {
        e = ParticleEffect::CreateFromTemplate(*t);
        e->SetPosition(Vec4{0.0f, -1000.0f, 0.0f, 1.0f});
        if (m_pScene) m_pScene->AddNode(e, 8);
    }
}

SkidMudSpray::~SkidMudSpray() {
    for (ParticleEffect*& e : m_Effects) {
        if (e && m_pScene) m_pScene->RemoveNode(e);
        delete e;
        e = nullptr;
    }
}

// One spray at a time: while a slot is in use the start is refused with -1, so the index handed
// out is 0. A missing effect still takes the slot, and the next Step frees it again.
int SkidMudSpray::Start(const Vec4& position, const Vec4& velocity) {
    (void)velocity;  // the template gives the particles their speed
    if (m_InUse > 0 || m_InUse >= kEffects) return -1;
    ParticleEffect* e = m_Effects[m_InUse];
    const Vec4 up{0.0f, 1.0f, 0.0f, 1.0f};
    if (e != nullptr) {
        e->SetPosition(position);
        e->SetDirection(up);
        // No watch byte; a second of mud, kept going while the slide lasts.
        e->StartEmitting(nullptr, 1.0f);
    }
    m_Position = position;
    m_Direction = up;
    m_Current = m_InUse;
    return m_InUse++;
}

// Frees the newest slot only when its effect is missing or no longer emitting; until then Start
// keeps refusing. Step calls this after updating the effects, so it sees their latest state.
void SkidMudSpray::Stop() {
    if (m_InUse > 0 && (m_Effects[m_InUse - 1] == nullptr || !m_Effects[m_InUse - 1]->IsEmitting())) --m_InUse;
}

// Index -1 stops whatever is emitting and leaves the stored position and direction as they were; a
// valid index restarts a silent effect and moves it. Replays come through here too, so m_InUse is
// not touched.
void SkidMudSpray::Set(int index, const Vec4& position, const Vec4& direction, bool refresh) {
    if (index == -1) {
        for (ParticleEffect* e : m_Effects)
            if (e && e->IsEmitting()) e->StopEmitting(refresh);
        m_Current = -1;
        return;
    }
    if (index < 0 || index >= kEffects) return;
    if (ParticleEffect* e = m_Effects[index]) {
        if (!e->IsEmitting()) e->StartEmitting(nullptr, 1.0f);
        e->SetPosition(position);
        e->SetDirection(direction);
    }
    m_Position = position;
    m_Direction = direction;
    m_Current = static_cast<std::int8_t>(index);
}

void SkidMudSpray::Step(float playbackSpeed) {
    for (ParticleEffect* e : m_Effects)
        if (e) e->UpdateEffect(playbackSpeed);
    Stop();
}

// Layout: byte 0 the current index, 16 the direction, 32 the position. With index -1 the rest
// stays zero, as Set does not use it.
void SkidMudSpray::SaveState(void* state) {
    auto* bytes = static_cast<std::uint8_t*>(state);
    std::memset(bytes, 0, kMudReplayBytes);
    bytes[0] = static_cast<std::uint8_t>(m_Current);
    if (m_Current == -1) return;
    std::memcpy(bytes + 16, &m_Direction, 16);
    std::memcpy(bytes + 32, &m_Position, 16);
}

// Takes the later frame as it is, without blending. The cast to int8_t turns a stored 255 back
// into -1, which makes Set stop the spray.
void SkidMudSpray::Interpolate(const void*, const void* next, float, float) {
    const auto* bytes = static_cast<const std::uint8_t*>(next);
    Vec4 direction{}, position{};
    std::memcpy(&direction, bytes + 16, 16);
    std::memcpy(&position, bytes + 32, 16);
    Set(static_cast<std::int8_t>(bytes[0]), position, direction, false);
}

// --------------------------------------------------------------- SkidMarks

SkidMarks::SkidMarks(const char* texture)
    : Replayable(kSkidReplayBytes), m_Buffer(kVertices, kSegments, 4) {
    m_Flags = 0;
    m_Buffer.Allocate(true, kSkidStartColour);
    // Every quad starts with its four corners on one point, so it covers no area until a slide
    // extends it.
    for (int v = 0; v < kVertices; ++v) WriteVertex(v, Vec4{0.0f, 0.0f, 0.0f, 1.0f}, 0, 0);
    // The positions are fifths of a unit: the world matrix scales them back.
    for (int i = 0; i < 4; ++i) m_World.m[i][i] = 1.0f;
    for (int i = 0; i < 3; ++i) m_World.m[i][i] = 1.0f / kSkidFixed;
    m_Context.m_pWorld = &m_World;
    m_pNode = new RenderNode(nullptr, "skidmarks", reinterpret_cast<SubMeshData*>(m_Buffer.Block()), 1, nullptr,
                             "SkidTrail");
    if (texture != nullptr && texture[0] != '\0') {
        char path[160];
        std::snprintf(path, sizeof path, "%s%s", kSkidFolder, texture);
        const int id = TexManager::LoadNamedTexture(path, texture, Texture::kStreamed, Texture::kStreamed);
        if (id >= 0) m_pNode->m_pTexture = TexManager::GetTexture(id);
    }
    // The backup is taken from the block as the node left it.
    m_pBackup = new std::uint8_t[m_Buffer.BlockBytes()];
    std::memcpy(m_pBackup, m_Buffer.Block(), m_Buffer.BlockBytes());
    // Drawn with the pitch's markings, over the grass and under the people.
    m_pOrderNode = References::FindReference("MarkingsNode", 6);
    if (!m_pNode->IsValid() || m_pOrderNode == nullptr)
        kvoPrintf("skid marks: %s; no trail is drawn\n",
                  m_pNode->IsValid() ? "no render-order node \"EntityNode\"" : "the trail's mesh could not be built");
    // If either is missing the instance list stays empty and Render queues nothing.
    if (m_pNode->IsValid() && m_pOrderNode)
        AddRenderInstance(m_Instances, new RenderInstance(this, m_pOrderNode, m_pNode, &m_Context));
}

SkidMarks::~SkidMarks() {
    // The instances go first because they refer to the node deleted after them.
    for (RenderInstance* i : m_Instances.m_Instances) delete i;
    m_Instances.m_Instances.clear();
    delete m_pNode;
    delete[] m_pBackup;
}

void SkidMarks::WriteVertex(int vertex, const Vec4& point, int u, int v) {
    DynamicMeshWriter pos(DynamicMeshWriter::kPositions, static_cast<std::uint32_t>(vertex), &m_Buffer);
    pos.WritePosition(SkidFixed(point.x), kSkidHeight, SkidFixed(point.z));
    DynamicMeshWriter tex(DynamicMeshWriter::kTexCoords, static_cast<std::uint32_t>(vertex), &m_Buffer);
    tex.WriteTexCoords(static_cast<std::int16_t>(u), static_cast<std::int16_t>(v));
}

// m_Cursor holds the last segment plus one, so 0 can mean that none was taken. After the last
// segment it wraps: kSegments steps to kSegments + 1, is put back to 1, and segment 0 is returned,
// overwriting the oldest trail.
int SkidMarks::NextSegment() {
    m_Cursor = static_cast<std::uint16_t>(m_Cursor + 1);
    if (m_Cursor > kSegments) m_Cursor = 1;
    return m_Cursor - 1;
}

// Collapses the segment's quad onto the point, which also wipes the trail a reused segment still
// showed. The colours are written here only; ExtendSegment relies on them being in place.
void SkidMarks::BeginSegment(int segment, const Vec4& point) {
    if (segment < 0 || segment >= kSegments) return;
    m_Starts[segment] = point;
    for (int k = 0; k < 4; ++k) {
        const int v = 4 * segment + k;
        WriteVertex(v, point, k < 2 ? 4096 : 0, (k & 1) ? 4096 : 0);
        DynamicMeshWriter col(DynamicMeshWriter::kColours, static_cast<std::uint32_t>(v), &m_Buffer);
        col.WriteColour(k < 2 ? kSkidStartColour : kSkidEndColour);
    }
}

// Rewrites the whole quad from the stored start to the given point, so a slide is one straight
// strip however the foot moved in between. BeginSegment must have set the start first, except in a
// replay, where Interpolate sets it.
void SkidMarks::ExtendSegment(int segment, const Vec4& point) {
    if (segment < 0 || segment >= kSegments) return;
    const Vec4& s = m_Starts[segment];
    const float dx = point.x - s.x, dy = point.y - s.y, dz = point.z - s.z;
    const float nl = std::sqrt(dz * dz + dy * dy + dx * dx);
    // A foot that has not moved yet keeps the first frame's quad.
    if (!(nl > 1e-6f)) return;
    // The sideways offset is the direction turned by a right angle on the ground: a slide along x
    // has dz 0, so nx is 0 and nz is kHalfWidth, putting the corners on either side in z.
    const float nx = -dz / nl * kHalfWidth, nz = dx / nl * kHalfWidth;
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float t = std::fmin(length / kFullLength, 1.0f);
    // The picture is uncovered as the slide grows: at half of kFullLength t is 0.5 and the end
    // gets 2048, at full length 0. Beyond that t stays 1 and the whole picture stretches.
    const int u1 = static_cast<int>(std::lround((1.0f - t) * 4096.0f));
    WriteVertex(4 * segment + 0, Vec4{s.x + nx, s.y, s.z + nz, 1.0f}, 4096, 0);
    WriteVertex(4 * segment + 1, Vec4{s.x - nx, s.y, s.z - nz, 1.0f}, 4096, 4096);
    WriteVertex(4 * segment + 2, Vec4{point.x + nx, point.y, point.z + nz, 1.0f}, u1, 0);
    WriteVertex(4 * segment + 3, Vec4{point.x - nx, point.y, point.z - nz, 1.0f}, u1, 4096);
    // Remembered for SaveState, which records only the segment extended in this frame.
    m_Changed = segment;
    m_ChangedEnd = point;
    m_ChangedLength = length;
}

// Reads back what is stored, so x and z come in steps of 0.2 and y is the fixed 10 units, not the
// height passed to WriteVertex. The const_cast only satisfies the writer's constructor; nothing is
// written.
Vec4 SkidMarks::VertexPosition(int vertex) const {
    DynamicMeshWriter pos(DynamicMeshWriter::kPositions, static_cast<std::uint32_t>(vertex),
                          const_cast<DynamicMeshBuffer*>(&m_Buffer));
    std::int16_t xyz[3];
    std::memcpy(xyz, pos.Cursor(), sizeof xyz);
    return Vec4{xyz[0] / kSkidFixed, xyz[1] / kSkidFixed, xyz[2] / kSkidFixed, 1.0f};
}

void SkidMarks::VertexTexCoords(int vertex, int& u, int& v) const {
    DynamicMeshWriter tex(DynamicMeshWriter::kTexCoords, static_cast<std::uint32_t>(vertex),
                          const_cast<DynamicMeshBuffer*>(&m_Buffer));
    std::int16_t st[2];
    std::memcpy(st, tex.Cursor(), sizeof st);
    u = st[0];
    v = st[1];
}

void SkidMarks::Backup() { std::memcpy(m_pBackup, m_Buffer.Block(), m_Buffer.BlockBytes()); }
// Puts back the mesh block only; m_Starts and m_Cursor are not part of the copy.
void SkidMarks::RestoreBackup() { std::memcpy(m_Buffer.Block(), m_pBackup, m_Buffer.BlockBytes()); }

// Wipes the most recently taken segment by collapsing it onto its own start; with no segment taken
// yet it falls back to segment 0.
void SkidMarks::ResetCursorSegment() {
    const int segment = m_Cursor > 0 ? m_Cursor - 1 : 0;
    BeginSegment(segment, m_Starts[segment]);
}

void SkidMarks::Render() {
    for (RenderInstance* i : m_Instances.m_Instances) static_cast<RenderOrderNode*>(i->m_pOrderNode)->Queue(i);
}

void SkidMarks::RefreshRenderInstances() { ::RefreshRenderInstances(m_Instances); }

// Layout: 0 the start, 16 the end, 32 the segment as int16, 36 the length. With no changed segment
// the first 32 bytes are left unwritten, so a reader must check the segment before using them.
void SkidMarks::SaveState(void* state) {
    auto* bytes = static_cast<std::uint8_t*>(state);
    const std::int16_t segment = static_cast<std::int16_t>(m_Changed);
    if (m_Changed >= 0) {
        std::memcpy(bytes, &m_Starts[m_Changed], 16);
        std::memcpy(bytes + 16, &m_ChangedEnd, 16);
    }
    std::memcpy(bytes + 32, &segment, 2);
    std::memcpy(bytes + 36, &m_ChangedLength, 4);
}

void SkidMarks::Interpolate(const void* previous, const void* next, float fraction, float) {
    const auto* p = static_cast<const std::uint8_t*>(previous);
    const auto* n = static_cast<const std::uint8_t*>(next);
    std::int16_t segment = -1, before = -1;
    std::memcpy(&segment, n + 32, 2);
    if (segment < 0 || segment >= kSegments) return;
    std::memcpy(&before, p + 32, 2);
    Vec4 start{}, end{}, previousEnd{};
    std::memcpy(&start, n, 16);
    std::memcpy(&end, n + 16, 16);
    // The end is blended only if the earlier frame recorded one, since its bytes are unset
    // otherwise. From x 10 to x 20 at fraction 0.25 the end lies at 12.5.
    if (before >= 0) {
        std::memcpy(&previousEnd, p + 16, 16);
        end = Vec4{previousEnd.x + (end.x - previousEnd.x) * fraction, previousEnd.y + (end.y - previousEnd.y) * fraction,
                   previousEnd.z + (end.z - previousEnd.z) * fraction, 1.0f};
    }
    m_Starts[segment] = start;
    // ExtendSegment marks the segment as changed; the old value is put back so that playback does
    // not pass for a live change.
    const int keep = m_Changed;
    ExtendSegment(segment, end);
    m_Changed = keep;
}

// --------------------------------------------------------- SkidMarkManager

SkidMarkManager* SkidMarkManager::ms_pCurrent = nullptr;
std::function<void(bool, int, int, int)> SkidMarkManager::ms_Observer;
// With this default no foot is ever found, so Update returns before writing any trail until
// another function is set.
bool (*SkidMarkManager::ms_FootPoint)(const PlayerModel*, int, Vec4&) = &SkidFootPointOfModel;
bool (*SkidMarkManager::ms_Mirrored)(const PlayerModel*) = &SkidNotMirrored;
PlayerModel* (*SkidMarkManager::ms_FindModel)(const AiPlayer*) = &SkidNoModel;
int (*SkidMarkManager::ms_PlayerIdOf)(const PlayerModel*) = nullptr;

SkidMarkManager::SkidMarkManager(Scene* scene, const char* weather) : m_pScene(scene) {
    SkidPictures pictures;
    char path[160];
    std::snprintf(path, sizeof path, "%s%s", kSkidFolder, "skid.xml");
    XmlFile file(path);
    if (!ReadSkidPictures(file.RootNode(), weather, pictures))
        kvoPrintf("skid marks: no trail picture in \"%s\"; the shader's picture is drawn\n", path);
    m_TrailPicture = pictures.trail;
    if (!pictures.dust.empty()) {
        std::snprintf(path, sizeof path, "%s%s", kSkidFolder, pictures.dust.c_str());
        TexManager::LoadNamedTexture(path, pictures.dust.c_str(), Texture::kStreamed, Texture::kStreamed);
    }
    m_pSpray = new SkidMudSpray(scene);
    m_pMarks = new SkidMarks(m_TrailPicture.c_str());
    if (m_pScene) {
        m_pScene->AddNode(m_pSpray, 8);
        m_pScene->AddNode(m_pMarks, 8);
    }
    // The newest manager becomes the current one; the destructor gives the place up only if it
    // still holds it, so deleting an older manager does not unset a newer one.
    ms_pCurrent = this;
}

SkidMarkManager::~SkidMarkManager() {
    if (ms_pCurrent == this) ms_pCurrent = nullptr;
    // The nodes leave the scene before they are deleted, and the spray's destructor removes its
    // effects from it as well, so the scene must outlive the manager.
    if (m_pScene) {
        m_pScene->RemoveNode(m_pMarks);
        m_pScene->RemoveNode(m_pSpray);
    }
    delete m_pMarks;
    delete m_pSpray;
}

// The hook captures nothing and asks for the current manager on each call, so it does not hold on
// to one that has been deleted.
void SkidMarkManager::Install() {
    // The slides start and end by their clips' events; a tackle cut short
    // ends its slide here.
    PaTackle::InstallSlideEndedHook([](const AiPlayer* player) {
        if (SkidMarkManager* m = Current(); m != nullptr && player != nullptr) m->StopForPlayer(player->GetDatabaseId());
    });
}

// Returns the low byte of the word at offset 8, or -1 if the payload is absent, too short or
// carries another id. The value is a bone number plus one, which is why the caller refuses 0.
int SkidMarkManager::SlideBoneData(const IAL0_EventStruct* event) {
    if (event == nullptr || event->payload == nullptr || event->size < 16) return -1;
    if (ChunkRecord::ReadWord(event->payload + 4) != kSlideBoneDataId) return -1;
    return static_cast<int>(ChunkRecord::ReadWord(event->payload + 8) & 0xFF);
}

// The untyped model must really be a PlayerModel, as it is cast without a check.
int SkidMarkManager::OnSlideEvent(int, IAL0_AnimatedSkeleton*, IAL0_Card*, IAL0_EventStruct* event, void* model) {
    SkidMarkManager* m = Current();
    auto* player = static_cast<PlayerModel*>(model);
    if (m == nullptr || event == nullptr || player == nullptr) return 0;
    if (event->id == kSlideStartEvent) {
        const int data = SlideBoneData(event);
        if (data > 0) m->OnSkidStart(player, data, ms_PlayerIdOf != nullptr ? ms_PlayerIdOf(player) : -1);
    } else if (event->id == kSlideEndEvent) {
        m->OnSkidEnd(player);
    }
    return 0;
}

// A start during a running slide is ignored, and so is a bone outside kBonePairs. Both checks come
// before NextSegment, so a refused start does not use up a segment.
void SkidMarkManager::OnSkidStart(PlayerModel* model, int boneData, int playerId) {
    if (model == nullptr || m_Active) return;
    const int bone = boneData - 1;
    int found = -1;
    for (const auto& pair : kBonePairs) {
        // A mirrored clip swaps the feet: for a pair {a, b}, data a + 1 names bone a but selects
        // b.
        if (pair[0] == bone) found = ms_Mirrored(model) ? pair[1] : pair[0];
        if (pair[1] == bone) found = ms_Mirrored(model) ? pair[0] : pair[1];
    }
    if (found < 0) return;
    m_pModel = model;
    m_PlayerId = playerId;
    m_Active = 1;
    m_Started = 0;
    m_Bone = static_cast<std::uint8_t>(found);
    m_FullLength = SkidMarks::kFullLength;
    m_Segment = static_cast<std::int16_t>(m_pMarks->NextSegment());
    Vec4 foot{0.0f, 0.0f, 0.0f, 1.0f};
    ms_FootPoint(model, m_Bone, foot);
    // The handle is -1 while an earlier spray is still emitting; the slide then leaves a trail
    // without mud.
    m_SprayHandle = static_cast<std::int8_t>(m_pSpray->Start(foot, Vec4{0.0f, 100.0f, 0.0f, 1.0f}));
    if (ms_Observer) ms_Observer(true, m_PlayerId, m_Bone, m_Segment);
}

// The observer is called before the fields are cleared, so it still gets the slide's player, bone
// and segment. The quad itself is left in the mesh.
void SkidMarkManager::EndSkid() {
    if (m_SprayHandle != -1) m_pSpray->Set(-1, m_pSpray->m_Position, m_pSpray->m_Direction, true);
    if (ms_Observer) ms_Observer(false, m_PlayerId, m_Bone, m_Segment);
    m_pModel = nullptr;
    m_PlayerId = -1;
    m_SprayHandle = -1;
    m_Active = 0;
    m_Segment = -1;
    m_Bone = 0;
    m_Started = 0;
}

void SkidMarkManager::OnSkidEnd(const PlayerModel* model) {
    if (m_Active && model == m_pModel) EndSkid();
}

void SkidMarkManager::StopForPlayer(int playerId) {
    if (m_Active && playerId == m_PlayerId) EndSkid();
}

void SkidMarkManager::Update() {
    // Cleared ahead of the early returns, so a frame that extends nothing does not record the
    // previous segment again.
    m_pMarks->ClearChanged();
    if (!m_Active || m_Segment < 0) return;
    Vec4 p{0.0f, 0.0f, 0.0f, 1.0f};
    if (!ms_FootPoint(m_pModel, m_Bone, p)) return;
    // The first frame with a known foot only fixes the start point; the strip grows from the next
    // one. The spray is placed again because the start may have had no foot position, and it then
    // stays there.
    if (!m_Started) {
        m_pMarks->BeginSegment(m_Segment, p);
        m_Started = 1;
        if (m_SprayHandle != -1) m_pSpray->Set(m_SprayHandle, p, Vec4{0.0f, 1.0f, 0.0f, 1.0f}, false);
        return;
    }
    m_pMarks->ExtendSegment(m_Segment, p);
}

// Needed for more than motion: Step also frees the spray's slot, without which later slides would
// get no mud.
void SkidMarkManager::StepEffects(float playbackSpeed) { m_pSpray->Step(playbackSpeed); }

void SkidMarkManager::SaveBeforeReplay() {
    m_Saved = true;
    m_pMarks->Backup();
    m_pSpray->SaveBeforeReplay();
}

void SkidMarkManager::RestoreAfterReplay() {
    // Only what a replay's start saved is put back.
    if (!m_Saved) return;
    m_Saved = false;
    m_pMarks->RestoreBackup();
    m_pSpray->RestoreAfterReplay();
}

void SkidMarkManager::Reset() { m_pMarks->ResetCursorSegment(); }
