// The particle readers: each input is a selector byte and a ".cml" image,
// read as a particle file (0: its systems and templates, every template made
// into an effect that emits and steps a few frames), or as a weather file
// (1: background effects with the rain levels, 2: camera effects), stepped,
// or as the lens-flare file (3: every template made into a flare and faded).
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/effects/LensFlare.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/effects/Weather.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::vector<std::uint8_t> image(data + 1, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    PresentationRandom::SetSeed(1);
    Camera camera;
    camera.LookAt(Vec4{0, 2900, -8600, 1}, Vec4{0, 0, 300, 1});
    camera.UpdateMatrices();
    if (data[0] == 0) {
        ParticleSystem::LoadTemplates(doc.RootNode(), "");
        std::vector<ParticleEffect*> effects;
        for (ParticleSystem* s : ParticleSystem::Prototypes()) (void)ParticleSystem::FindSystem(s->m_Name.c_str());
        XmlNodeList templates;
        doc.RootNode()->SelectNodes("TEMPLATE", templates);
        while (XmlNode* t = templates.NextNode()) {
            const XmlNode* label = t->SelectSingleNode("LABEL");
            if (const ParticleTemplate* found = ParticleSystem::FindTemplate(label ? label->NodeValue() : nullptr)) {
                effects.push_back(ParticleEffect::CreateFromTemplate(*found));
                effects.back()->SetCollisionPlane(Vec4{0, 1, 0, 0});
                effects.back()->StartEmitting(nullptr, 0.1f);
            }
        }
        for (int frame = 0; frame < 8; ++frame)
            for (ParticleEffect* e : effects) e->UpdateEffect(frame == 3 ? -2.0f : 1.0f);
        for (ParticleEffect* e : effects) delete e;
        ParticleSystem::ReleaseTemplates();
    } else if (data[0] == 3) {
        LensFlare::ReadTemplates(doc.RootNode());
        for (int i = -1; i <= LensFlare::TemplateCount(); ++i) LensFlare::Create(Vec4{0, 0, 0, 1}, i);
        for (int frame = 0; frame < 4; ++frame) LensFlare::UpdateAll(camera);
        for (const LensFlare* f : LensFlare::All())
            if (const LensFlareTemplate* t = LensFlare::Template(0)) {
                float x = 0, y = 0, side = 0;
                LensFlare::LevelPlace(*t, t->count, 10.0f, 20.0f, 512.0f, 512.0f, &x, &y, &side);
                (void)LensFlare::DistanceFactor(*t, x, y, 512.0f, 512.0f);
                (void)f->Fade();
            }
        LensFlare::ReleaseLensFlares();
    } else {
        Weather::SetCurrentWeather(data[0] == 1 ? 2 : 3, 0, 1);
        Weather::ReadEffects(doc.RootNode(), data[0] == 1 ? 0.0f : 250.0f, 26, data[0] == 1);
        Weather::SetSchedule(0, 0, 10);
        for (int frame = 0; frame < 8; ++frame) {
            Weather::UpdateWeatherDrift(false);
            Weather::UpdateWeatherEffects(&camera, 1.0f);
        }
        (void)Weather::LiveParticles();
        Weather::ReleaseWeather();
    }
    return 0;
}
