// The stadium's effect files: each input is a ".cml" image read as
// "skid.xml" for every weather's pictures, as "ThrownObPhysics.xml" for
// every kind, and its elements as the scene's particle-effect entities
// (no template is loaded: the names lead nowhere).
#include "foundation/XmlDocument.h"
#include "render/effects/ParticleEffect.h"
#include "stadium/SkidMarkManager.h"
#include "stadium/effects/AtmosphereEffects.h"
#include "stadium/effects/ThrownObjects.h"

#include <cstdint>
#include <vector>

namespace {
volatile std::size_t g_SkidSink;
volatile float g_PhysicsSink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    static const char* const kWeathers[] = {"CLEAR", "OVERCAST", "RAIN", "SNOW", "Default", ""};
    for (const char* weather : kWeathers) {
        SkidPictures pictures;
        if (ReadSkidPictures(doc.RootNode(), weather, pictures))
            g_SkidSink = g_SkidSink + pictures.trail.size() + pictures.dust.size();
    }
    for (const char* kind : {"toiletroll", "bottle", ""}) {
        ThrownObjectPhysics physics;
        if (ReadThrownObjectPhysics(doc.RootNode(), kind, physics))
            g_PhysicsSink = physics.mass + physics.restitution + physics.maxVelocity;
    }
    // Every element, as an entity list's particle effect would be read.
    for (const XmlNode* e = doc.RootNode() ? doc.RootNode()->FirstChild() : nullptr; e != nullptr; e = e->NextSibling())
        delete MakeSceneParticleEffect(e);
    ForgetStadiumEffectNodes();
    return 0;
}
