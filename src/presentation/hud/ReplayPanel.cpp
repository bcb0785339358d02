/*
 * Shows the replay camera's name and the captions of the replay controls. Setup fills the fixed
 * captions once, while Update asks the registered camera source each frame and rebuilds the name
 * only when its text id changes. All the texts are members of the panel, so the lists must not own
 * them and are emptied on exit and on destruction.
 */
#include "presentation/hud/ReplayPanel.h"

#include "presentation/GameCamera.h"

ReplayPanel::CameraSource ReplayPanel::ms_CameraSource = nullptr;

namespace {
const MenuGraphicInfo* ReplayPanelRecord() {
    // The static is built on the first call, so the parent record is not asked for during
    // start-up.
    static const MenuGraphicInfo info(ReplayPanel::kId, HudIds::Record(HudIds::kInfoPanel));
    return &info;
}
}  // namespace

ReplayPanel::ReplayPanel(std::uint32_t duration) : InfoPanel(duration) {
    m_Info = ReplayPanelRecord();
    m_XmlName = "ReplayPanel";
    // The listed texts are members and not heap objects; a list that deleted them would free
    // memory it does not own.
    RemoveFlag(kOwnsChildren);
    m_AlphaList.RemoveFlag(kOwnsChildren);
}

ReplayPanel::~ReplayPanel() {
    // The lists are emptied while the member texts still exist, before the base class is torn
    // down.
    m_AlphaList.Reset();
    Reset();
}

void ReplayPanel::ReadDefaultValues(const XmlNode* node) {
    InfoPanel::ReadDefaultValues(node);
    struct Text {
        MenuString* string;
        const char* element;
    };
    const Text texts[] = {{&m_CameraName, "CAMNAME"}, {&m_Play, "PLAY"},       {&m_RewindForward, "RWDFF"},
                          {&m_Exit, "EXIT"},          {&m_Swivel, "SWIVEL"},   {&m_ZoomIn, "ZOOMIN"},
                          {&m_ZoomOut, "ZOOMOUT"},    {&m_Roam, "ROAM"},       {&m_Camera, "CAMERA"}};
    for (const Text& t : texts) {
        if (node != nullptr) t.string->Read(node, t.element);
        PlaceRelative(*t.string);
    }
}

void ReplayPanel::Setup() {
    InfoPanel::Setup();
    AddToAlphaList(&m_CameraName);
    struct Caption {
        MenuString* string;
        int text;
    };
    const Caption captions[] = {{&m_Play, 1593},   {&m_RewindForward, 1594}, {&m_Exit, 1595},
                                {&m_Swivel, 1599}, {&m_ZoomIn, 1597},        {&m_ZoomOut, 1598},
                                {&m_Roam, 1600},   {&m_Camera, 1596}};
    for (const Caption& c : captions) {
        c.string->SetText(c.text);
        c.string->Setup();
        AddToAlphaList(c.string);
    }
}

int ReplayPanel::CaptionOf(const GameCamera* camera) { return camera != nullptr ? camera->GetReplayNameText() : 490; }

void ReplayPanel::Update() {
    InfoPanel::Update();
    const int text = CaptionOf(ms_CameraSource != nullptr ? ms_CameraSource() : nullptr);
    // m_CameraText starts at 0, so the first Update sets the name even with no camera, when the id
    // is 490.
    if (text != m_CameraText) {
        m_CameraText = text;
        m_CameraName.SetText(text);
        m_CameraName.Setup();
    }
}

void ReplayPanel::DrawPanel(ViewPort* viewport, DrawList& list, TextureList* textures) {
    // The viewport is dereferenced here, so it must not be null.
    DrawInto(*viewport, list);
    MenuString::FlushTextQueue(viewport, list, textures);
}

void ReplayPanel::Exit() {
    InfoPanel::Exit();
    m_AlphaList.Reset();
    Reset();
}
