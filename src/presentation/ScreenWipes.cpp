/*
 * Plays full-screen wipes: animated meshes drawn over the frame, some of them showing a grabbed
 * copy of the picture. AddWipe queues definitions and LoadWipes turns them into entries; Start
 * then chooses one by id. Step, run once per frame, decides whether to grab and draw and moves the
 * times on, and BuildDmaChains afterwards writes the packets for what Step decided. The two halves
 * share the flags m_GrabNow and m_DrawNow, which the drawing clears once served. When no wipe is
 * running, the same chain can carry the depth of field.
 */
#include "presentation/ScreenWipes.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/UserProfile.h"
#include "gamedata/X5GameSettings.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/frame/PacketMemory.h"
#include "render/frame/RenderLayer.h"
#include "render/frame/View.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/mesh/MeshDescription.h"
#include "render/mesh/VertAnimMesh.h"
#include "render/post/ScreenPost.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderPass.h"
#include "sound/SoundInterface.h"

#include <cmath>
#include <cstring>
#include <strings.h>

ScreenWipes* ScreenWipes::ms_pInstance = nullptr;
bool ScreenWipes::ms_MakeInMatch = false;
// Called with the wipe's id and false when it starts, and with true when it has run to its end.
ScreenWipes::Observer ScreenWipes::ms_Observer = nullptr;
// LoadWipe loads through this pointer, so the loader can be exchanged; the destructor calls
// UnloadMeshDescriptionFile whatever loader is set.
bool (*ScreenWipes::ms_LoadDescription)(const char* name) = [](const char* name) {
    return LoadMeshDescriptionFile(name, ScreenWipes::kWipeDirectory, "InGame", false, nullptr);
};

namespace {

// The half extent of the wipe meshes (4:3 units) and the lens's distance.
constexpr float kMeshHalfWidth = 133.333f, kMeshHalfHeight = 100.0f;
// The lens stands this far from the mesh plane z = 0, looking straight at it.
constexpr float kLensDistance = 146.0f;

// The grabbed picture lives as long as the program: the wipes' shaders of
// every match bind its texture by name when their descriptions load.
FrameGrab* SharedGrab() {
    static FrameGrab* grab = new FrameGrab(ScreenWipes::kGrabTexture);
    grab->EnsureRegistered();
    return grab;
}

const char* ElementText(const XmlNode* element, const char* name) {
    // An attribute of that name goes before a child element; child names are compared without
    // regard to case, and the first match counts. Null when there is neither.
    if (const XmlNode* a = element->GetAttribute(name)) return a->AttributeValue();
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling())
        if (strcasecmp(c->NodeName(), name) == 0) return c->NodeStringValue();
    return nullptr;
}

VertAnimMesh* EntityAnimation(const char* label) {
    // The cast is unchecked, so the label has to refer to a MeshGroup. Only its direct children
    // are searched, and the first animated one is taken.
    auto* group = static_cast<MeshGroup*>(References::FindReference(label, 1));
    if (group == nullptr) return nullptr;
    for (Mesh* m : group->m_Children)
        if (auto* animated = dynamic_cast<VertAnimMesh*>(m)) return animated;
    return nullptr;
}

}  // namespace

ScreenWipes* ScreenWipes::Create() {
    // At most one instance exists: an earlier one is deleted here, so pointers to it or its
    // entries end with this call.
    Destroy();
    ms_pInstance = new ScreenWipes;
    MatchPresentationLink::SetWipes(ms_pInstance);
    View::ms_pWipeChains = &BuildScreenWipeChains;
    return ms_pInstance;
}

void ScreenWipes::Destroy() {
    if (ms_pInstance == nullptr) return;
    // Both hooks are taken away before the object is deleted, so that neither leads to freed
    // memory.
    MatchPresentationLink::SetWipes(nullptr);
    View::ms_pWipeChains = nullptr;
    delete ms_pInstance;
    ms_pInstance = nullptr;
}

ScreenWipes::ScreenWipes() {
    m_pGrab = SharedGrab();
    // A picture already registered under this name is used again; only a negative id leads to a
    // load. A failed load is reported and the construction goes on.
    m_SideTexture = TexManager::GetTexId("WIPE_SIDE.pim");
    if (m_SideTexture < 0) {
        static const char* const kSide = "resources/global/wipes/WIPE_SIDE.pim";
        // Streamed: uploaded when a wipe draws it, so it needs no resident
        // room (without room a resident picture draws the placeholder).
        m_SideTexture = TexManager::LoadNamedTexture(kSide, "WIPE_SIDE.pim", Texture::kStreamed, Texture::kStreamed);
        const Texture* side = m_SideTexture >= 0 ? TexManager::GetTexture(m_SideTexture) : nullptr;
        if (side == nullptr || !side->HasPicture()) kvoPrintf("wipes: %s did not load\n", kSide);
    }
    SetUpLens();
}

ScreenWipes::~ScreenWipes() {
    delete m_pLayer;
    // Each name is in the list once, so each description is unloaded once. The grab is left alone,
    // as it is shared.
    for (const std::string& d : m_Descriptions) UnloadMeshDescriptionFile(d.c_str(), kWipeDirectory);
}

void ScreenWipes::SetUpLens() {
    m_Lens.m_WideScreen = X5GameSettings::m_UserProfile.GetOptionWord(UserProfile::kWideScreen) != 0;
    m_Lens.LookAt(Vec4{0.0f, 0.0f, -kLensDistance, 1.0f}, Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    m_Lens.UpdateMatrices();
    // Where a unit step on the mesh plane lands on the screen: the fit
    // stretches the meshes' 4:3 extent over the frame whatever the ratio.
    auto screen = [&](float x, float y, float* sx, float* sy) {
        const Matrix44& m = m_Lens.V1();
        const float X = x * m.m[0][0] + y * m.m[1][0] + m.m[3][0];
        const float Y = x * m.m[0][1] + y * m.m[1][1] + m.m[3][1];
        const float W = x * m.m[0][3] + y * m.m[1][3] + m.m[3][3];
        *sx = W != 0.0f ? X / W : 0.0f;
        *sy = W != 0.0f ? Y / W : 0.0f;
    };
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    screen(0.0f, 0.0f, &x0, &y0);
    screen(1.0f, 1.0f, &x1, &y1);
    // Subtracting the projected origin removes the screen offset, and 16 converts sixteenths of a
    // pixel to pixels.
    const float ax = (x1 - x0) / 16.0f, ay = (y1 - y0) / 16.0f;  // pixels per unit
    const float halfW = m_Lens.m_FrameWidth * 0.5f, halfH = m_Lens.m_FrameHeight * 0.5f;
    m_Fit = Matrix44{};
    // Scales the mesh's half width to half the frame. With a frame 640 wide and 2 pixels per unit,
    // 320 / (2 * 133.333) gives 1.2. A zero step would divide by zero, so it leaves the scale at
    // 1.
    m_Fit.m[0][0] = ax != 0.0f ? halfW / (ax * kMeshHalfWidth) : 1.0f;
    // The minus sign puts the mesh's positive y at the top of the screen, where pixel rows are
    // smaller, whichever sign ay has.
    m_Fit.m[1][1] = ay != 0.0f ? -halfH / (ay * kMeshHalfHeight) : 1.0f;
    m_Fit.m[2][2] = 1.0f;
    m_Fit.m[3][3] = 1.0f;
}

void ScreenWipes::AddWipe(int id, const char* fileName, int soundCode) {
    // Only queued here; the file is not opened before LoadWipes. A null name is kept as an empty
    // one.
    m_Definitions.push_back(Definition{id, fileName ? fileName : "", soundCode});
}

int ScreenWipes::LoadWipes() {
    for (const Definition& d : m_Definitions) {
        XmlFile file(d.file.c_str());
        if (!LoadWipe(file.RootNode(), d.id, d.sound)) kvoPrintf("wipe %d: %s did not load\n", d.id, d.file.c_str());
    }
    m_Definitions.clear();
    // m_pCurrent points into m_Wipes, whose entries may have moved as it grew, so it must not be
    // kept. The count returned includes wipes from earlier calls.
    m_pCurrent = nullptr;
    return LoadedCount();
}

bool ScreenWipes::LoadWipe(const XmlNode* root, int id, int soundCode) {
    const XmlNode* first = root != nullptr ? root->FirstChild() : nullptr;
    const char* resfile = first != nullptr ? ElementText(first, "resfile") : nullptr;
    // Names of up to 128 characters pass, and one with ".." is refused, so that it cannot step up
    // from the wipe directory.
    if (resfile == nullptr || *resfile == '\0' || std::strlen(resfile) > 128 || std::strstr(resfile, "..") != nullptr)
        return false;
    bool loaded = false;
    // Several wipes may name the same description: it is loaded for the first and only looked up
    // for the others.
    for (const std::string& d : m_Descriptions) loaded = loaded || d == resfile;
    if (!loaded) {
        if (!ms_LoadDescription(resfile)) return false;
        m_Descriptions.emplace_back(resfile);
    }
    Entry entry;
    entry.id = id;
    entry.sound = soundCode;
    for (const XmlNode* e = first->FirstChild(); e != nullptr; e = e->NextSibling()) {
        const char* label = ElementText(e, "label");
        // Children without a label are passed over, and so are those whose entity has no frames.
        // The wipe loads as long as one usable element remains.
        if (label == nullptr) continue;
        Element element;
        element.animation = EntityAnimation(label);
        if (element.animation == nullptr || element.animation->FrameCount() == 0) {
            kvoPrintf("wipe %d: element \"%s\" names no animated entity\n", id, label);
            continue;
        }
        const char* type = ElementText(e, "type");
        element.screen = type != nullptr && strcasecmp(type, "screen") == 0;
        if (element.screen) NoteScreenTextures(*element.animation);
        entry.elements.push_back(element);
        if (entry.elements.size() >= 64) break;
    }
    if (entry.elements.empty()) return false;
    m_Wipes.push_back(std::move(entry));
    return true;
}

void ScreenWipes::NoteScreenTextures(const VertAnimMesh& animation) {
    for (const auto* nodes : {&animation.m_OpaqueNodes, &animation.m_OtherNodes})
        for (const VertAnimSubMesh* node : *nodes) {
            const ShaderPass* pass = node->m_pShader != nullptr && node->m_pShader->FirstStage() != nullptr
                                         ? node->m_pShader->FirstStagePass()
                                         : nullptr;
            Texture* t = pass != nullptr ? pass->m_pTexture : nullptr;
            // The placeholder is no picture made from the grab, so it is not gathered for the
            // refresh in BuildFrame.
            if (t == nullptr || t == TexManager::GetPlaceholder()) continue;
            bool known = false;
            for (const Texture* k : m_ScreenTextures) known = known || k == t;
            if (!known) m_ScreenTextures.push_back(t);
        }
}

const ScreenWipes::Entry* ScreenWipes::Loaded(int index) const {
    return index >= 0 && index < LoadedCount() ? &m_Wipes[static_cast<std::size_t>(index)] : nullptr;
}

int ScreenWipes::Start(int id) {
    // Cleared before the search, so an unknown id returns 0 and also drops the wipe that was
    // current. With duplicate ids the first loaded is taken.
    m_pCurrent = nullptr;
    for (Entry& e : m_Wipes)
        if (e.id == id) {
            m_pCurrent = &e;
            break;
        }
    if (m_pCurrent == nullptr) return 0;
    if (Sound::Interface* sound = Sound::Interface::Instance()) sound->PostMusicMessage(m_pCurrent->sound);
    m_CurrentId = id;
    ++m_Starts;
    BeginWipe();
    if (ms_Observer != nullptr) ms_Observer(id, false);
    return 1;
}

void ScreenWipes::BeginWipe() {
    // Only a request: the next Step turns it into the grab and makes the wipe active. The times go
    // back to 0 so that the same wipe can be played again.
    m_Grab = 1;
    if (m_pCurrent != nullptr)
        for (Element& e : m_pCurrent->elements) e.time = 0.0f;
}

float ScreenWipes::FrameStep(const Element& element) {
    const float step = element.animation != nullptr ? element.animation->FramesPerLogicFrame() : 0.0f;
    // A step that is zero, negative or not finite becomes one frame per call, without the
    // element's speed, so the time still moves on.
    return step > 0.0f && std::isfinite(step) ? step * element.speed : 1.0f;
}

bool ScreenWipes::HasEnded(const Element& element) {
    const std::uint32_t frames = element.animation != nullptr ? element.animation->FrameCount() : 0;
    if (frames <= 1) return true;
    // Ends on reaching the last frame. With 30 frames and a step of 1, times 0 to 28 are drawn and
    // 29 counts as ended. Written as a negation, it also ends a time that is not a number.
    return !(std::floor(element.time) < static_cast<float>(frames - 1));
}

void ScreenWipes::Step() {
    m_GrabNow = 0;
    m_DrawNow = 0;
    // The grab step: this frame's packets copy the picture.
    if (m_Grab) {
        m_Grab = 0;
        m_Active = m_pCurrent != nullptr ? 1 : 0;
        m_GrabNow = m_Active;
    }
    // The network menu's hold returns before the times move, so the wipe waits at its frame. The
    // menu hold further down only stops the drawing while the times run on.
    if (!m_Active || m_NetworkMenuHold || m_pCurrent == nullptr) return;
    bool ended = m_pCurrent->elements.empty();
    // The first element to end finishes the whole wipe, even if others have frames left.
    for (const Element& e : m_pCurrent->elements) ended = ended || HasEnded(e);
    if (ended) {
        m_Active = 0;
        m_Finished = 1;
        if (ms_Observer != nullptr) ms_Observer(m_CurrentId, true);
        return;
    }
    // The times drawn this frame, then a frame step on.
    m_DrawNow = m_MenuHold ? 0 : 1;
    m_DrawTimes.clear();
    for (Element& e : m_pCurrent->elements) {
        m_DrawTimes.push_back(e.time);
        e.time += FrameStep(e);
    }
}

void ScreenWipes::DrawWipe(DrawList& list) {
    if (m_pCurrent == nullptr) return;
    // The times were noted by the last Step; the second bound covers a Start since then that chose
    // a wipe with more elements.
    for (std::size_t i = 0; i < m_pCurrent->elements.size() && i < m_DrawTimes.size(); ++i) {
        Element& e = m_pCurrent->elements[i];
        VertAnimState state;
        state.transform = &m_Fit;
        state.time = m_DrawTimes[i];
        state.scale = e.scale;
        // The element's own speed is already in the time, through FrameStep.
        state.speed = 1.0f;
        state.looping = false;
        e.animation->Draw(state, list, m_Lens);
    }
}

void ScreenWipes::BuildFrame(DrawList& list) {
    View& view = View::m_instance;
    // Made on the first frame that needs it, at the view's size then, and kept until the
    // destructor.
    if (m_pLayer == nullptr) m_pLayer = new RenderLayer(view, 0, 0, view.m_Width, view.m_Height);
    m_Lens.m_pLayer = m_pLayer;
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    m_pLayer->AddDrawEnvironment(list, false, false);
    list.CloseTag();
    // The display's depth buffer, unwritten, for the passes that give their
    // own depth test: without it their depth went to address 0, over the
    // first display buffer (stripes over the picture every other frame).
    list.m_DefaultZbuf = view.GetZbufValue() | 1ull << 32;
    if (m_GrabNow) {
        // The finished picture: the displayed buffer, or the one drawn into
        // when the end of a cut-scene asked for the other.
        const int current = view.CurrentBuffer();
        // The buffers are numbered 0 and 1: while 0 is drawn into, current ^ 1 takes 1.
        m_pGrab->Grab(view, m_Reversed ? current : current ^ 1);
        m_GrabNow = 0;
    }
    if (m_DrawNow) {
        // The grabbed picture goes with this frame's packets: the textures
        // the screen elements' shaders made of it are placed afresh.
        m_pGrab->PrepareForFrame();
        for (Texture* t : m_ScreenTextures) t->MarkNotResident();
        DrawWipe(list);
        m_DrawNow = 0;
    } else if (!m_Active && !m_Grab && m_DofOn) {
        // Reached only with no wipe under way or waiting: m_Active covers one that a hold keeps
        // undrawn, and m_Grab one started since the last Step.
        DepthOfField::Add(list, view, m_DofCopies, m_DofRow);
    }
}

void ScreenWipes::BuildDmaChains(std::uint8_t** first, std::uint8_t** second) {
    *first = nullptr;
    *second = nullptr;
    if (!m_GrabNow && !m_DrawNow && !(m_DofOn && m_DofCopies > 1)) return;
    // With no room for packets both chains stay null and the frame goes without them.
    if (DrawPacketHeapFree() == 0) return;
    DrawList list;
    list.BeginOnDrawHeap();
    BuildFrame(list);
    *first = list.End();
}

void BuildScreenWipeChains(std::uint8_t** first, std::uint8_t** second) {
    *first = nullptr;
    *second = nullptr;
    // The outputs are set to null first, so the caller gets two empty chains when there is no
    // instance.
    if (ScreenWipes* wipes = ScreenWipes::Instance()) wipes->BuildDmaChains(first, second);
}
