/*
 * Runs the stadium's advert boards from an XML catalogue. Loading turns the file into lists of
 * picture files, gives each static board's picture a numbered alias, and makes a render target
 * with the same kind of numbered name for each animated advert. Update advances the animated
 * adverts, and the target's draw callback finds the advert that owns the target and draws its
 * pictures into it. Replays keep a separate position and frame per advert, filled by Interpolate,
 * so the live animation state is not overwritten. The catalogue has to be read before the lists
 * that name its labels.
 */
#include "stadium/boards/AdBoards.h"

#include "foundation/References.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "gamedata/X5GameSettings.h"
#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "render/frame/DrawList.h"
#include "render/images/RenderTarget.h"
#include "render/images/TexManager.h"
#include "render/images/Texture.h"
#include "render/nodes/SpritePackets.h"
#include "render/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

AdBoards* AdBoards::ms_pInstance = nullptr;
bool (*AdBoards::ms_ReplayActive)() = nullptr;
bool (*AdBoards::ms_PictureHeld)() = nullptr;

namespace {

constexpr int kPrimCentre = 0x8000;  // 2048 in 12.4: the middle of a layer's drawing area

const XmlNode* Child(const XmlNode* parent, const char* name) {
    for (const XmlNode* c = parent ? parent->FirstChild() : nullptr; c != nullptr; c = c->NextSibling())
        if (c->NodeName() != nullptr && std::strcmp(c->NodeName(), name) == 0) return c;
    return nullptr;
}

const char* Text(const XmlNode* node) {
    const char* s = node ? node->NodeStringValue() : nullptr;
    return s != nullptr ? s : "";
}

// The found flag is only ever cleared, so a caller sets it to true once and reads several numbers
// with one flag; it stays true only if all of them were there. A missing child gives 0.
int IntChild(const XmlNode* parent, const char* name, bool* found) {
    const XmlNode* c = Child(parent, name);
    if (c == nullptr) {
        *found = false;
        return 0;
    }
    return c->NodeIntValue();
}

// The catalogue's file of a label (null when it has none).
const char* FileOf(const AdBoardsFile& file, const char* label) {
    // With duplicate labels the first entry wins. The pointer refers to the catalogue's own
    // string, so the catalogue must not change while it is used.
    for (const AdBoardsFile::Entry& e : file.catalogue)
        if (e.label == label) return e.file.c_str();
    return nullptr;
}

// The "ADVERT" labels of an element, as catalogue files; unknown labels
// are skipped.
std::vector<std::string> Files(const AdBoardsFile& file, const XmlNode* list, const char* where) {
    std::vector<std::string> out;
    for (const XmlNode* a = list ? list->FirstChild() : nullptr; a != nullptr; a = a->NextSibling()) {
        if (a->NodeName() == nullptr || std::strcmp(a->NodeName(), "ADVERT") != 0) continue;
        const char* f = FileOf(file, Text(a));
        if (f == nullptr) {
            kvoPrintf("adboards: %s names \"%s\", which the catalogue lacks; skipped\n", where, Text(a));
            continue;
        }
        out.emplace_back(f);
    }
    return out;
}

// The picture's texture, loaded unless already present. An animated
// advert's pictures are drawn into its target, so they go to video memory
// inside the target's drawing (streamed once); a board's are streamed.
int LoadAdvertPicture(const std::string& file, bool intoTarget) {
    // A picture used by several boards or adverts is loaded once; a later request gets the first
    // one's id, whatever kind of streaming it asks for.
    int id = TexManager::GetTexId(file.c_str());
    if (id >= 0) return id;
    const std::string path = std::string(AdBoards::kPictures) + file;
    const Texture::StreamingClassification kind = intoTarget ? Texture::kStreamedOnce : Texture::kStreamed;
    id = TexManager::LoadNamedTexture(path.c_str(), file.c_str(), kind, kind);
    const Texture* t = id >= 0 ? TexManager::GetTexture(id) : nullptr;
    if (t == nullptr || !t->HasPicture()) kvoPrintf("adboards: the picture %s did not load\n", path.c_str());
    return id;
}

int TextureHeight(int id) {
    const Texture* t = TexManager::GetTexture(id);
    return t != nullptr && t->m_pImage != nullptr ? t->m_pImage->m_Height : 0;
}
int TextureWidth(int id) {
    const Texture* t = TexManager::GetTexture(id);
    return t != nullptr && t->m_pImage != nullptr ? t->m_pImage->m_Width : 0;
}

// One textured sprite in target pixels (x, y, w, h may be fractions of a
// pixel: 1/16 units), sampling (u, v, uw, vh) in 1/16 texel.
void Sprite(DrawList& list, const RenderTarget& target, int x, int y, int w, int h, int u, int v, int uw, int vh) {
    if (w <= 0 || h <= 0) return;
    // Half the target in 1/16 pixel is its size times 8. For a width of 256 the left edge lies at
    // 32768 - 2048 = 30720, which is 1920 pixels.
    const int ox = kPrimCentre - int(target.m_Width) * 8, oy = kPrimCentre - int(target.m_Height) * 8;
    AddSpritePacket(list, SpritePacketFlags(0, 128, 128, 128, ox + x, oy + y, w, h, 0, u, v, uw, vh));
}

}  // namespace

void AddPictureDrawState(DrawList& list) {
    list.OpenCnt(kVifFlush, kVifDirect);
    list.OpenDirect();
    // The count of 2 has to match the register writes that follow before the tag is closed.
    list.AppendGifTag(2, true, 0, 1, kGifRegsAd);
    // Every pixel passes (the scene's depth test may still be set), and
    // pictures blend by their alpha: (source - target) x alpha + target.
    list.AppendAd(KVO_GS_TEST_1, 1ull << 16 | 1ull << 17);
    list.AppendAd(KVO_GS_ALPHA_1, 0x44);
    list.CloseTag();
}

void RegisterResident(RenderTarget& target) {
    // Kept in video memory of its own: a streamed target shares its pages
    // with the pictures streamed after it in the frame, which may be given
    // them before the board that shows it is drawn.
    char name[40];
    // _ADVERT0 becomes _ADVERT0.pim, the same name that LoadAdBoards would give board 0 as an
    // alias, which is how board 0 comes to show animated advert 0.
    std::snprintf(name, sizeof name, "%s.pim", target.m_Name);
    target.m_TextureId = TexManager::AddRenderTargetTex(target, name, Texture::kResident, Texture::kResident, nullptr);
    if (target.IsPlaced()) return;
    kvoPrintf("adboards: no resident room for %s; streamed\n", name);
    TexManager::RemoveTex(target.m_TextureId);
    target.RegisterTexture();
}

const char* AdvertLanguageName(int gameVersion, int language) {
    // The game version is looked at first and can override the language: version 8 gives
    // LANGUAGE_AMERICAN even for language 0. Only versions not listed here go on to the language
    // number, and a language without a name gives null, for which ReadAdBoardsFile reads no board
    // list.
    switch (gameVersion) {
    case 1: return "LANGUAGE_ZUR";
    case 2: return "LANGUAGE_AUSTRALIAN";
    case 3: return language == 1 ? "LANGUAGE_NALT_FRENCH" : "LANGUAGE_NALT_DUTCH";
    case 7: return "LANGUAGE_ARABIC";
    case 8: return "LANGUAGE_AMERICAN";
    case 11: return "LANGUAGE_SCANDINAVIAN";
    default: break;
    }
    switch (language) {
    case 0: return "LANGUAGE_ENGLISH";
    case 1: return "LANGUAGE_FRENCH";
    case 2: return "LANGUAGE_GERMAN";
    case 3: return "LANGUAGE_SPANISH";
    case 4: return "LANGUAGE_ITALIAN";
    case 100: return "LANGUAGE_JAPANESE";
    case 101: return "LANGUAGE_DUTCH";
    case 102: return "LANGUAGE_PORTUGUESE";
    case 108: return "LANGUAGE_KOREAN";
    default: return nullptr;
    }
}

// Case is ignored, and a missing or unknown type scrolls.
int AdvertModeOf(const char* type) {
    if (type == nullptr) return AnimatedAdvert::kScrolling;
    if (strcasecmp(type, "Vertical_Interleaved") == 0) return AnimatedAdvert::kVerticalInterleaved;
    if (strcasecmp(type, "Horizontal_Interleaved") == 0) return AnimatedAdvert::kHorizontalInterleaved;
    return AnimatedAdvert::kScrolling;
}

bool ReadAdBoardsFile(const XmlNode* root, const char* language, AdBoardsFile& out) {
    out = AdBoardsFile{};
    if (root == nullptr) return false;
    if (const XmlNode* t = Child(root, "RENDERED_TEXTURE")) {
        bool all = true;
        out.height = IntChild(t, "HEIGHT", &all);
        out.width = IntChild(t, "WIDTH", &all);
        out.pixelFormat = IntChild(t, "PIXEL_FORMAT", &all) & 0xFF;
        bool mips = true;
        out.mipLevels = IntChild(t, "MIPMAP_LEVELS", &mips);
        out.hasTarget = all && out.height >= 8 && out.height <= 1024 && out.width >= 8 && out.width <= 1024;
        if (!out.hasTarget) kvoPrintf("adboards: the RENDERED_TEXTURE settings are incomplete or out of range\n");
    }
    for (const XmlNode* a = root->FirstChild(); a != nullptr; a = a->NextSibling()) {
        if (a->NodeName() == nullptr || std::strcmp(a->NodeName(), "ADVERT") != 0) continue;
        const char* label = Text(Child(a, "LABEL"));
        const char* file = Text(Child(a, "FILE"));
        if (out.catalogue.size() >= std::size_t(AdBoardsFile::kMaxCatalogue)) {
            kvoPrintf("adboards: more than %d adverts in the catalogue; \"%s\" and the rest skipped\n",
                      AdBoardsFile::kMaxCatalogue, label);
            break;
        }
        if (label[0] == '\0' || file[0] == '\0' || std::strlen(label) > std::size_t(AdBoardsFile::kMaxName) ||
            std::strlen(file) > std::size_t(AdBoardsFile::kMaxName)) {
            kvoPrintf("adboards: the catalogue entry \"%.32s\" has no label or file, or one over %d characters; "
                      "skipped\n",
                      label, AdBoardsFile::kMaxName);
            continue;
        }
        out.catalogue.push_back({label, file});
    }
    if (language != nullptr)
        for (const XmlNode* l = root->FirstChild(); l != nullptr; l = l->NextSibling()) {
            if (l->NodeName() == nullptr || std::strcmp(l->NodeName(), "LANGUAGE_ADVERTS") != 0)
                continue;
            if (std::strcmp(Text(Child(l, "LANGUAGE")), language) != 0) continue;
            const XmlNode* list = Child(l, "ADVERTS");
            // DAY_ADVERTS is used only when there is no ADVERTS element; an empty ADVERTS gives no
            // boards.
            if (list == nullptr) list = Child(l, "DAY_ADVERTS");
            out.boards = Files(out, list, language);
            break;
        }
    for (const XmlNode* a = root->FirstChild(); a != nullptr; a = a->NextSibling()) {
        if (a->NodeName() == nullptr || std::strcmp(a->NodeName(), "ANIMATED_ADVERT") != 0)
            continue;
        if (out.animated.size() >= std::size_t(AdBoardsFile::kMaxAnimated)) {
            kvoPrintf("adboards: more than %d animated adverts; the rest refused\n", AdBoardsFile::kMaxAnimated);
            break;
        }
        AdBoardsFile::Animated animated;
        const XmlNode* type = a->GetAttribute("TYPE");
        animated.mode = AdvertModeOf(type ? type->AttributeValue() : nullptr);
        animated.files = Files(out, a, "an animated advert");
        out.animated.push_back(std::move(animated));
    }
    return true;
}

// ------------------------------------------------------------ AnimatedAdvert

AnimatedAdvert::AnimatedAdvert(RenderTarget* target, int mode, int height, int width)
    : m_pTarget(target), m_Mode(mode) {
    // The limit is the size of one band, by whole division: a height of 128 gives 32 rows and a
    // width of 256 gives 16 columns. Draw uses the same 4 and 16 bands, so the numbers must change
    // together.
    if (mode == kVerticalInterleaved) m_Limit = float(height / 4);
    if (mode == kHorizontalInterleaved) m_Limit = float(width / 16);
}

void AnimatedAdvert::AddFrame(int textureId, int textureHeight) {
    m_Frames.push_back(textureId);
    m_FrameCount = std::uint8_t(m_Frames.size());
    // The first picture adds no distance, because it is already in view at position 0. Three
    // pictures of height 128 give a limit of 256 and a frame length of 128. The last one added
    // sets the frame length, so the stops assume equal heights.
    if (m_Mode == kScrolling && m_Frames.size() >= 2) {
        m_Limit += float(textureHeight);
        m_FrameLength = std::uint16_t(textureHeight);
    }
}

void AnimatedAdvert::Update() {
    if (m_Mode < 0 || m_Mode > 2) {
        m_Mode = kScrolling;
        return;
    }
    if (m_Hold > 0) {
        --m_Hold;
        return;
    }
    if (m_Mode != kScrolling) {
        // At the limit the next picture covers each band completely. Going to position 0 and
        // making that picture the current one therefore changes nothing on screen, and the advert
        // rests before the next wipe.
        if ((m_Position >= m_Limit && m_Speed > 0.0f) || (m_Position == 0.0f && m_Speed < 0.0f)) {
            m_Position = 0.0f;
            m_Frame = std::uint8_t(m_Frame + 1 >= m_FrameCount ? 0 : m_Frame + 1);
            m_Hold = kWipeHold;
        } else {
            m_Position += m_Speed;
        }
        return;
    }
    if ((m_Position == m_Limit && m_Speed > 0.0f) || (m_Position == 0.0f && m_Speed < 0.0f)) {
        m_Speed = -m_Speed;
        m_Hold = kScrollTurnHold;
        return;
    }
    m_Position += m_Speed;
    // True on the first step at or past a picture boundary: with length 128 and speed 1, position
    // 128 leaves 0, which is below 1, and 129 leaves 1, which is not.
    if (m_FrameLength != 0 && std::fmod(std::floor(m_Position), float(m_FrameLength)) < std::fabs(m_Speed))
        m_Hold = kScrollPictureHold;
}

// ------------------------------------------------------------ AdBoards

AdBoards::AdBoards(const char* file) : Replayable(kStateBytes) {
    m_Flags = kFlagUpdate | kFlagFirst;
    ms_pInstance = this;
    LoadAdBoards(file);
}

AdBoards::~AdBoards() {
    for (const std::string& alias : m_Aliases) TexManager::RemoveTextureAlias(alias.c_str());
    // Each advert and its target belong to this object. The target's name is needed to remove the
    // reference, and its texture id to remove the texture, so the delete comes last.
    for (AnimatedAdvert* a : m_Adverts) {
        if (a->m_pTarget != nullptr) {
            References::RemoveReference(a->m_pTarget->m_Name, 0);
            if (a->m_pTarget->m_TextureId >= 0) TexManager::RemoveTex(a->m_pTarget->m_TextureId);
            delete a->m_pTarget;
        }
        delete a;
    }
    if (ms_pInstance == this) ms_pInstance = nullptr;
}

void AdBoards::LoadAdBoards(const char* name) {
    XmlFile xml(name);
    AdBoardsFile file;
    const char* language = AdvertLanguageName(X5GameSettings::m_GameVersion, X5GameSettings::GetLanguage());
    if (!ReadAdBoardsFile(xml.RootNode(), language, file)) {
        kvoPrintf("adboards: %s did not load; the boards show no adverts\n", name);
        return;
    }
    m_Height = file.height;
    m_Width = file.width;
    char target[16], alias[24];
    // The animated adverts' targets first: a board whose number is also an
    // animated advert's shows that advert, not a static picture.
    std::vector<bool> animatedNumber(file.boards.size(), false);
    for (std::size_t k = 0; k < file.animated.size() && k < animatedNumber.size(); ++k) animatedNumber[k] = true;
    for (std::size_t i = 0; i < file.boards.size(); ++i) {
        std::snprintf(alias, sizeof alias, "_ADVERT%d.pim", int(i));
        // Without a usable target no animated advert is made, so the board keeps its static
        // picture.
        if (animatedNumber[i] && file.hasTarget) {
            kvoPrintf("adboards: board %d shows animated advert %d; no static picture for \"%s\"\n", int(i), int(i),
                      alias);
            continue;
        }
        const int id = LoadAdvertPicture(file.boards[i], false);
        if (id < 0) continue;
        // Only aliases that were set are remembered, because the destructor removes exactly these.
        if (TexManager::SetTextureAlias(file.boards[i].c_str(), alias) >= 0) m_Aliases.emplace_back(alias);
    }
    if (!file.hasTarget) return;
    for (std::size_t k = 0; k < file.animated.size(); ++k) {
        std::snprintf(target, sizeof target, "_ADVERT%d", int(k));
        auto* rt = new RenderTarget(target, unsigned(file.height), unsigned(file.width), file.pixelFormat,
                                    file.mipLevels, false);
        rt->SetLayerEnabled(1);
        RegisterResident(*rt);
        // The object itself is passed as user data, so that the static DrawBoards can find its way
        // back to the adverts.
        rt->SetDrawCallback(&AdBoards::DrawBoards, this);
        References::AddReference(target, 0, rt);
        auto* advert = new AnimatedAdvert(rt, file.animated[k].mode, file.height, file.width);
        for (const std::string& f : file.animated[k].files) {
            const int id = LoadAdvertPicture(f, true);
            // Pictures that fail to load are left out; an advert left with none is still kept, so
            // that its number and its slot in the replay state stay the same.
            if (id >= 0) advert->AddFrame(id, TextureHeight(id));
        }
        m_Adverts.push_back(advert);
    }
}

void AdBoards::Update() {
    if (ms_PictureHeld != nullptr && ms_PictureHeld()) return;
    for (AnimatedAdvert* a : m_Adverts) a->Update();
}

void AdBoards::SaveState(void* state) {
    auto* bytes = static_cast<std::uint8_t*>(state);
    std::memset(bytes, 0, kStateBytes);
    const bool replay = ms_ReplayActive != nullptr && ms_ReplayActive();
    // Each advert has 8 bytes, position then frame: advert 2 uses bytes 16 to 23. Adverts that do
    // not fit whole are left out, and Interpolate applies the same limit.
    for (std::size_t k = 0; k < m_Adverts.size() && (k + 1) * 8 <= std::size_t(kStateBytes); ++k) {
        const AnimatedAdvert& a = *m_Adverts[k];
        // While a replay runs, the saved values are the replay's own, which are the ones being
        // drawn.
        const float position = replay ? a.m_ReplayPosition : a.m_Position;
        const std::int32_t frame = replay ? a.m_ReplayFrame : a.m_Frame;
        std::memcpy(bytes + k * 8, &position, 4);
        std::memcpy(bytes + k * 8 + 4, &frame, 4);
    }
}

void AdBoards::Interpolate(const void* previous, const void* next, float fraction, float) {
    // With no next state the replay values stay as they were; with no previous one they are taken
    // from next unblended.
    if (next == nullptr) return;
    const auto* n = static_cast<const std::uint8_t*>(next);
    const auto* p = static_cast<const std::uint8_t*>(previous);
    for (std::size_t k = 0; k < m_Adverts.size() && (k + 1) * 8 <= std::size_t(kStateBytes); ++k) {
        AnimatedAdvert& a = *m_Adverts[k];
        float np = 0.0f;
        std::int32_t nf = 0;
        std::memcpy(&np, n + k * 8, 4);
        std::memcpy(&nf, n + k * 8 + 4, 4);
        a.m_ReplayFrame = std::uint8_t(nf);
        a.m_ReplayPosition = np;
        if (p != nullptr) {
            float pp = 0.0f;
            std::int32_t pf = 0;
            std::memcpy(&pp, p + k * 8, 4);
            std::memcpy(&pf, p + k * 8 + 4, 4);
            // Blended only within one picture. If the frame changed from 0 at position 30 to 1 at
            // position 0, a blend would run the wipe backwards, so the next state's values are
            // used as they are.
            if (pf == nf) a.m_ReplayPosition = pp + (np - pp) * fraction;
        }
    }
}

void AdBoards::DrawBoards(void* user, RenderTarget& target, DrawList& list, TextureList* textures) {
    const auto* boards = static_cast<const AdBoards*>(user);
    if (boards == nullptr) return;
    for (const AnimatedAdvert* a : boards->m_Adverts)
        if (a->m_pTarget == &target) boards->Draw(*a, list, textures);
}

void AdBoards::Draw(const AnimatedAdvert& advert, DrawList& list, TextureList* textures) const {
    if (advert.m_Frames.empty()) return;
    const bool replay = ms_ReplayActive != nullptr && ms_ReplayActive();
    const float position = replay ? advert.m_ReplayPosition : advert.m_Position;
    // The remainder keeps a frame number from a replay state inside this advert's list.
    const int current = (replay ? advert.m_ReplayFrame : advert.m_Frame) % int(advert.m_Frames.size());
    const RenderTarget& target = *advert.m_pTarget;
    const int h = int(target.m_Height), w = int(target.m_Width);
    AddPictureDrawState(list);
    // Sets the texture for the sprites that follow, so it has to come before them; false means
    // there is no such texture and the sprites are skipped.
    auto select = [&](int id) {
        Texture* t = TexManager::GetTexture(id);
        if (t != nullptr) t->Draw(list, textures);
        return t != nullptr;
    };
    if (advert.m_Mode == AnimatedAdvert::kScrolling) {
        // Positions are in pixels and sprites in 1/16 pixel. At position 100.5 with a height of
        // 128, picture 1 starts at 2048 - 1608 = 440, which is 27.5 pixels down.
        const int shift = int(position * 16.0f);
        for (std::size_t i = 0; i < advert.m_Frames.size(); ++i) {
            const int id = advert.m_Frames[i];
            const int y = int(i) * m_Height * 16 - shift;
            if (y >= h * 16 || y + h * 16 <= 0 || !select(id)) continue;
            Sprite(list, target, 0, y, w * 16, h * 16, 0, 0, TextureWidth(id) * 16, TextureHeight(id) * 16);
        }
        return;
    }
    const int nextFrame = current + 1 >= int(advert.m_Frames.size()) ? 0 : current + 1;
    // The next picture comes first to match the value 0 of which in the loop below. With a single
    // picture both are the same.
    const int ids[2] = {advert.m_Frames[std::size_t(nextFrame)], advert.m_Frames[std::size_t(current)]};
    const bool vertical = advert.m_Mode == AnimatedAdvert::kVerticalInterleaved;
    const int bands = vertical ? 4 : 16;
    const int band = int(advert.m_Limit);  // rows (columns) of a band
    // The clamp keeps an overshooting position inside the band. With 32 rows and position 8, shown
    // is 128, so the next picture has rows 0 to 7 of each band and the current one rows 8 to 31.
    const int shown = std::clamp(int(position * 16.0f), 0, band * 16);
    // The next picture fills each band's first rows, the current the rest.
    for (int which = 0; which < 2; ++which) {
        const int id = ids[which];
        if (!select(id)) continue;
        const int tw = TextureWidth(id), th = TextureHeight(id);
        for (int b = 0; b < bands; ++b) {
            const int from = b * band * 16 + (which == 0 ? 0 : shown);
            const int length = which == 0 ? shown : band * 16 - shown;
            if (length <= 0) continue;
            if (vertical) {
                // Target rows are scaled to texture rows: for the next picture the second band of
                // 32 rows starts at 512, and a picture 256 high on a target of 128 samples it from
                // 1024, which is texel row 64.
                const int v = int(std::int64_t(from) * th / std::max(1, m_Height));
                const int vh = int(std::int64_t(length) * th / std::max(1, m_Height));
                Sprite(list, target, 0, from, w * 16, length, 0, v, tw * 16, vh);
            } else {
                const int u = int(std::int64_t(from) * tw / std::max(1, m_Width));
                const int uw = int(std::int64_t(length) * tw / std::max(1, m_Width));
                Sprite(list, target, from, 0, length, h * 16, u, 0, uw, th * 16);
            }
        }
    }
}
