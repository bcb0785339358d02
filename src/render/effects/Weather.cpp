/*
 * Drives the fog, the light level and the rain or snow emitters from one intensity value,
 * recomputed from a frame counter and a randomly drawn schedule. SetCurrentWeather stores the
 * choice, SetUpWeather builds the effects and the schedule from it, and UpdateWeatherDrift then
 * advances the state through UpdateWeather, while UpdateWeatherEffects steps the particles on its
 * own. They all share s_Weather, whose two lists own the effects until ReleaseWeather deletes
 * them. Kick-off events come back in through RestartSchedule, which draws a new schedule but keeps
 * the effects.
 */
#include "render/effects/Weather.h"

#include "foundation/Clock.h"
#include "foundation/EventManager.h"
#include "foundation/HandlerList.h"
#include "foundation/StorableHandler.h"
#include "foundation/StorableHandlerMaker.h"
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "platform/kernel/Kernel.h"
#include "render/Camera.h"
#include "render/PresentationRandom.h"
#include "render/effects/ParticleEffect.h"
#include "render/effects/ParticleSystem.h"
#include "render/images/TexManager.h"
#include "render/nodes/ColourPairs.h"
#include "render/scene/FogSettings.h"
#include "render/scene/Scene.h"
#include "render/shaders/Shader.h"
#include "render/shaders/ShaderLibrary.h"
#include "render/shaders/ShaderPass.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

bool gStadiumNoWeather = false;

namespace Weather {
namespace {

// Day and night alternate, so a weather's pair starts at twice its number. Entries 0 and 4 are
// also the two ends of the daytime blend in UpdateWeather, for snow as well as rain.
const WeatherFogEntry kFogTable[8] = {
    {{121, 121, 100}, 5000.0f, 30400.0f, 0.0f, 0.35f},  {{122, 140, 130}, 4600.0f, 18400.0f, 0.0f, 0.15f},
    {{135, 135, 135}, 5000.0f, 25000.0f, 0.05f, 0.20f}, {{175, 175, 132}, 5000.0f, 25500.0f, 0.05f, 0.20f},
    {{135, 135, 135}, 100.0f, 25000.0f, 0.05f, 0.40f},  {{115, 115, 120}, 5000.0f, 25500.0f, 0.05f, 0.15f},
    {{135, 135, 135}, 100.0f, 25000.0f, 0.15f, 0.85f},  {{140, 140, 155}, 100.0f, 20400.0f, 0.15f, 0.53f},
};

struct RainLevelRecord {
    Texture* texture = nullptr;
    float lowRate = 0.0f;
    float rateSpan = 0.0f;  // high - low
};

struct WeatherState {
    int weather = 0;
    int timeOfDay = 0;
    int matchLength = 0;
    // Frames since the last restart. The intensity is centred on start, and length scales how long
    // it holds and fades on either side.
    std::uint32_t counter = 0;
    std::uint32_t start = 0;
    std::uint32_t length = 1;
    float intensity = 0.0f;
    int levelCount = 0;
    RainLevelRecord levels[kMaxRainLevels];
    // -1 until UpdateWeather picks a level, so the first pick counts as a change and sets the
    // texture.
    int level = -1;
    std::vector<ParticleEffect*> background;
    std::vector<ParticleEffect*> camera;
    Scene* scene = nullptr;
    float drift = 0.0f;
    float driftStep = 0.01f;
    Vec4 wind{0.0f, 0.0f, 0.0f, 1.0f};
    bool handlers = false;
};

WeatherState s_Weather;

// The fallback keeps the opening span in IntensityAt, which is used as a divisor, above zero.
int FramesPerSecondOrDefault() { return FramesPerSecond > 0 ? FramesPerSecond : 50; }

int FogIndex() { return std::clamp(s_Weather.timeOfDay, 0, 1) + 2 * std::clamp(s_Weather.weather, 0, 3); }

// The period is in frames: a match length of 5 at 50 frames per second gives 5 x 50 x 120 = 30000.
// The start is then drawn with bound 30000, and the length is 7500 plus a draw with bound 7500.
// SetUpWeather and RestartSchedule set the counter to 0 beside this call, since start counts from
// there.
void MakeSchedule() {
    const auto period = static_cast<std::uint32_t>(std::max(s_Weather.matchLength, 0)) *
                        static_cast<std::uint32_t>(FramesPerSecondOrDefault()) * 120u;
    s_Weather.start = PresentationRandom::IntFastRand(period);
    s_Weather.length = period / 4 + PresentationRandom::IntFastRand(period / 4);
}

// Reads the stored intensity, so UpdateWeather has to run first when the schedule has changed. The
// floor of 0.5 holds the level between 0.5 and 1.
void SetLightFromIntensity() { SetLightLevel(std::max(s_Weather.intensity, 0.5f)); }

void OnWeatherLight(const void*) { SetLightFromIntensity(); }

// A kick-off (no record, or a record whose type word is 5) restarts the rain.
void OnWeatherKickOff(const void* event) {
    if (event != nullptr) {
        std::int32_t kind = 0;
        // The record arrives untyped; copying its first four bytes avoids assuming its type or
        // alignment.
        std::memcpy(&kind, event, 4);
        if (kind != 5) return;
    }
    RestartSchedule();
}

// Adding and removing build their handlers from the same two functions, so a removal names what
// was added. The handlers flag in the state pairs the calls.
void WeatherHandlers(bool add) {
    StorableHandler light, kickOff;
    StorableHandlerMaker::ConstructFunctionHandler(light, &OnWeatherLight);
    StorableHandlerMaker::ConstructFunctionHandler(kickOff, &OnWeatherKickOff);
    if (add) {
        HandlerList::Add(gEventManager.m_PeriodEvents, light);
        HandlerList::Add(gEventManager.m_KickOffEvents, kickOff);
    } else {
        HandlerList::Remove(gEventManager.m_PeriodEvents, light);
        HandlerList::Remove(gEventManager.m_KickOffEvents, kickOff);
    }
}

// The PARTICLE_SYSTEM elements of a weather file as effects in the scene.
void ReadWeatherEffects(const char* directory, const char* file, float cameraDistance, std::uint32_t priority,
                        bool rainLevels) {
    XmlFile xml;
    // The directory is joined as it stands, so it must end with its own separator.
    const std::string path = std::string(directory) + file;
    if (!xml.Load(path.c_str()) || xml.RootNode() == nullptr) {
        kvoPrintf("weather: \"%s\" could not be read\n", path.c_str());
        return;
    }
    ReadEffects(xml.RootNode(), cameraDistance, priority, rainLevels);
}

}  // namespace

void ReadEffects(const XmlNode* root, float cameraDistance, std::uint32_t priority, bool rainLevels) {
    if (root == nullptr) return;
    // A distance above 0 also decides the list, and with it which effects follow the camera in
    // UpdateWeatherEffects.
    std::vector<ParticleEffect*>& list = cameraDistance > 0.0f ? s_Weather.camera : s_Weather.background;
    for (XmlNode* e = root->FirstChild(); e; e = e->NextSibling()) {
        const char* name = e->NodeName();
        if (name == nullptr) continue;
        if (std::strcmp(name, "PARTICLE_SYSTEM") == 0) {
            auto* effect = new ParticleEffect(e, "resources\\", cameraDistance);
            // The list owns the effect; the scene is given the same pointer, which DeleteEffects
            // withdraws before the delete.
            list.push_back(effect);
            if (s_Weather.scene) s_Weather.scene->AddNode(effect, priority);
        } else if (rainLevels && std::strcmp(name, "TEXTURE") == 0 && s_Weather.levelCount < kMaxRainLevels) {
            RainLevelRecord& level = s_Weather.levels[s_Weather.levelCount];
            const XmlNode* low = e->SelectSingleNode("LOW_EMISSION_RATE");
            const XmlNode* high = e->SelectSingleNode("HIGH_EMISSION_RATE");
            level.lowRate = low ? static_cast<float>(low->NodeIntValue()) : 0.0f;
            // Without a high rate the span becomes 0 and the level emits at its low rate
            // throughout.
            const float highRate = high ? static_cast<float>(high->NodeIntValue()) : level.lowRate;
            level.texture = nullptr;
            // The first level uses the texture already on the shader's pass. Later ones are
            // numbered by their position in the file, so the second TEXTURE element takes
            // rain1.pim, loaded only if that name has no texture id yet.
            if (s_Weather.levelCount == 0) {
                Shader* shader = ShaderLibrary::FindShader("RainBackgroundShader");
                ShaderPass* pass = shader ? shader->FirstStagePass() : nullptr;
                level.texture = pass ? pass->m_pTexture : nullptr;
            } else {
                char texture[64];
                std::snprintf(texture, sizeof texture, "rain%i.pim", s_Weather.levelCount);
                const std::string file = std::string("resources\\") + texture;
                if (TexManager::GetTexId(texture) < 0) TexManager::LoadNamedTexture(file.c_str(), texture);
                level.texture = TexManager::GetPotentiallyNullNamedTexture(texture);
            }
            ++s_Weather.levelCount;
            level.rateSpan = highRate - level.lowRate;
        }
    }
}

namespace {

// When neither condition holds the effect stays as it is, which lets callers leave a gap between
// their start and stop thresholds.
void StartOrStop(ParticleEffect* effect, bool start, bool stop) {
    if (!effect->IsEmitting() && start)
        effect->StartEmitting(nullptr, 1000000.0f);
    else if (effect->IsEmitting() && stop)
        effect->StopEmitting(false);
}

// The background rain's emission follows the intensity within its level.
void SetRainRates() {
    if (s_Weather.levelCount <= 0 || s_Weather.level < 0) return;
    const RainLevelRecord& level = s_Weather.levels[s_Weather.level];
    // How far the intensity lies above the level's lower edge. With 4 levels and intensity 0.6 the
    // level is 2 and this is 0.6 - 0.5 = 0.1; rates of 100 to 300 then give 100 + 200 x 4 x 0.1 =
    // 180.
    const float within = s_Weather.intensity - static_cast<float>(s_Weather.level) / static_cast<float>(s_Weather.levelCount);
    // Across the level's share of the intensity the rate runs from low to high.
    const float span = level.rateSpan * static_cast<float>(s_Weather.levelCount);
    // Rounding can put the intensity a hair under the level's edge, hence the inner limit at 0.
    const float rate = std::max(level.lowRate + span * std::max(within, 0.0f), 0.0f);
    for (ParticleEffect* effect : s_Weather.background)
        for (int i = 0; i < effect->SystemCount(); ++i)
            for (ParticleEmitter& e : effect->GetSystem(i)->m_Emitters) e.rate = rate;
}

// Needs the scene the effects were added to, so it must run before the scene pointer is cleared or
// replaced.
void DeleteEffects(std::vector<ParticleEffect*>& list) {
    for (ParticleEffect* e : list) {
        if (s_Weather.scene) s_Weather.scene->RemoveNode(e);
        delete e;
    }
    list.clear();
}

}  // namespace

const WeatherFogEntry& FogEntry(int index) { return kFogTable[std::clamp(index, 0, 7)]; }

// Only stores the clamped choice; call it before SetUpWeather, which reads the effect files that
// match it.
void SetCurrentWeather(int weather, int timeOfDay, int matchLength) {
    s_Weather.weather = std::clamp(weather, 0, 3);
    s_Weather.timeOfDay = std::clamp(timeOfDay, 0, 1);
    s_Weather.matchLength = std::max(matchLength, 0);
}

int CurrentWeather() { return s_Weather.weather; }
int TimeOfDay() { return s_Weather.timeOfDay; }

void ApplyWeatherFog() {
    const WeatherFogEntry& f = FogEntry(FogIndex());
    SetFogColour(f.colour[0], f.colour[1], f.colour[2], 0x80);
    SetFogRange(f.nearRange, f.farRange);
    SetFogAmounts(f.nearAmount, f.farAmount);
}

// A cosine raised by 0.5 and cut to 0..1 gives a plateau with smooth sides. For a length of 9000
// the intensity is 1 up to 6000 frames from the start, 0.5 at 9000 and 0 from 12000 on.
float IntensityAt(std::uint32_t frame, std::uint32_t start, std::uint32_t length) {
    const float l = static_cast<float>(std::max<std::uint32_t>(length, 1));
    // Both values become floats before the subtraction; as unsigned numbers the difference would
    // wrap while the frame is still before the start.
    const float d = std::fabs(static_cast<float>(frame) - static_cast<float>(start));
    // Past 4L/3 the curve would rise again: it stays at 0 there.
    float i = d >= 4.0f * l / 3.0f ? 0.0f : std::max(0.0f, std::cos(3.14159265f * d / (2.0f * l)) + 0.5f);
    // The first 40 seconds' worth of frames add a falling bonus: at 50 frames per second it is 1
    // at frame 0, 0.5 at frame 1000 and gone at 2000. A fresh schedule therefore begins at full
    // intensity wherever its start lies.
    const float opening = 40.0f * static_cast<float>(FramesPerSecondOrDefault());
    if (static_cast<float>(frame) < opening) i += 1.0f - static_cast<float>(frame) / opening;
    return std::min(i, 1.0f);
}

// Splits 0..1 into equal shares: with 4 levels 0.6 gives 2, while 1.0 would give 4 and is held at
// 3. No levels gives -1, which UpdateWeather and SetRainRates skip.
int RainLevelFor(float intensity, int count) {
    if (count <= 0) return -1;
    const int level = static_cast<int>(intensity / (1.0f / static_cast<float>(count)));
    return std::clamp(level, 0, count - 1);
}

void SetUpWeather(Scene* scene, const char* directory) {
    // Must come before the new scene is stored, because the old effects have to leave the old
    // scene.
    ReleaseWeather();
    s_Weather.scene = scene;
    s_Weather.counter = 0;
    MakeSchedule();
    ApplyWeatherFog();
    if (s_Weather.weather == 0) SetLightLevel(0.0f);
    if (s_Weather.weather == 1) SetLightLevel(1.0f);
    if (s_Weather.weather == kRain) {
        ReadWeatherEffects(directory, "rainbackground.xml", 0.0f, 26, true);
        ReadWeatherEffects(directory, "raincamera.xml", 1000.0f, 14, false);
    } else if (s_Weather.weather == kSnow) {
        SetLightLevel(0.7f);
        ReadWeatherEffects(directory, "snowbackground.xml", 0.0f, 26, false);
        ReadWeatherEffects(directory, "snowcamera.xml", 250.0f, 14, false);
    }
    const auto a = static_cast<float>(PresentationRandom::IntFastRand(100));
    const auto b = static_cast<float>(PresentationRandom::IntFastRand(100));
    s_Weather.wind = Vec4{a - 50.0f, 0.0f, b - 50.0f, 1.0f};
    // Runs once the effects and the schedule exist, so that it can start the emitters and compute
    // the intensity the light below is set from.
    UpdateWeather();
    if (s_Weather.weather == kRain || s_Weather.weather == kSnow) {
        SetLightFromIntensity();
        WeatherHandlers(true);
        s_Weather.handlers = true;
    }
}

// The effects stay in their lists, so StartOrStop can start them again later.
void StopWeatherEffects() {
    for (ParticleEffect* e : s_Weather.background) e->StopEmitting(false);
    for (ParticleEffect* e : s_Weather.camera) e->StopEmitting(false);
}

void UpdateWeather() {
    if (s_Weather.weather != kRain && s_Weather.weather != kSnow) return;
    // Returning here also leaves the counter, the intensity and the fog where they are: the
    // schedule pauses and goes on from the same frame once the switch is cleared.
    if (gStadiumNoWeather) {
        StopWeatherEffects();
        return;
    }
    const float i = IntensityAt(s_Weather.counter, s_Weather.start, s_Weather.length);
    s_Weather.intensity = i;
    // At night the fog stays as ApplyWeatherFog set it. By day each part moves from dry to wet by
    // the intensity: at 0.5 red is 121 + 7 = 128 and the near range 5000 - 2450 = 2550.
    if (s_Weather.timeOfDay == 0) {
        const WeatherFogEntry& dry = kFogTable[0];
        const WeatherFogEntry& wet = kFogTable[4];
        SetFogColour(dry.colour[0] + static_cast<int>(static_cast<float>(wet.colour[0] - dry.colour[0]) * i),
                     dry.colour[1] + static_cast<int>(static_cast<float>(wet.colour[1] - dry.colour[1]) * i),
                     dry.colour[2] + static_cast<int>(static_cast<float>(wet.colour[2] - dry.colour[2]) * i), 0x80);
        SetFogRange(dry.nearRange + std::trunc((wet.nearRange - dry.nearRange) * i),
                    dry.farRange + std::trunc((wet.farRange - dry.farRange) * i));
        SetFogAmounts(dry.nearAmount + (wet.nearAmount - dry.nearAmount) * i,
                      dry.farAmount + (wet.farAmount - dry.farAmount) * i);
    }
    // Advanced after the intensity was taken, so the first update after a restart evaluates frame
    // 0.
    ++s_Weather.counter;
    if (s_Weather.weather == kRain) {
        const int level = RainLevelFor(i, s_Weather.levelCount);
        // The texture is swapped only on a change of level, and the level is stored before
        // SetRainRates reads it. A level without a texture leaves the pass as it was.
        if (level != s_Weather.level && level >= 0) {
            s_Weather.level = level;
            if (Shader* shader = ShaderLibrary::FindShader("RainBackgroundShader"))
                if (ShaderPass* pass = shader->FirstStagePass(); pass && s_Weather.levels[level].texture)
                    pass->m_pTexture = s_Weather.levels[level].texture;
        }
        SetRainRates();
        for (ParticleEffect* e : s_Weather.background) StartOrStop(e, i > 0.1f, i <= 0.1f);
        // Camera rain starts with the background rain but runs on until the intensity is almost 0,
        // so it outlasts it as the shower fades.
        for (ParticleEffect* e : s_Weather.camera) StartOrStop(e, i > 0.1f, i <= 0.0001f);
    } else {
        // Snow is never stopped by a falling intensity, which changes only its light and daytime
        // fog; StopWeatherEffects still ends it.
        for (ParticleEffect* e : s_Weather.background) StartOrStop(e, i > 0.0f, false);
        for (ParticleEffect* e : s_Weather.camera) StartOrStop(e, i > 0.0f, false);
    }
}

void UpdateWeatherDrift(bool replayShown) {
    if (replayShown) return;
    float& v = s_Weather.drift;
    float& step = s_Weather.driftStep;
    // The drift wanders between about 0 and 0.7, moving unless the draw gives 0. The limits are
    // tested before the step, so a value can pass one by less than a step, then waits there until
    // the direction flips.
    if ((v < 0.7f && step > 0.0f) || (v > 0.0f && step < 0.0f))
        if (PresentationRandom::IntFastRand(4) != 0) v += step;
    if (PresentationRandom::IntFastRand(15) == 0) step = -step;
    UpdateWeather();
}

void UpdateWeatherEffects(const Camera* camera, float playbackSpeed) {
    for (ParticleEffect* e : s_Weather.background) e->UpdateEffect(playbackSpeed);
    for (ParticleEffect* e : s_Weather.camera) {
        // The effect is moved to the camera before its particles step, so the step works from this
        // frame's view.
        if (camera) e->FollowCamera(*camera);
        e->UpdateEffect(playbackSpeed);
    }
}

// UpdateWeather runs at once so that the light is taken from the new schedule rather than the last
// intensity of the old one. Drift and wind carry on unchanged.
void RestartSchedule() {
    s_Weather.counter = 0;
    MakeSchedule();
    UpdateWeather();
    if (s_Weather.weather == kRain || s_Weather.weather == kSnow) SetLightFromIntensity();
}

// Weather, time of day and match length are kept, since SetUpWeather calls this first and then
// builds from them. The scene is cleared last because DeleteEffects uses it. A second call finds
// empty lists and no handlers.
void ReleaseWeather() {
    if (s_Weather.handlers) WeatherHandlers(false);
    s_Weather.handlers = false;
    DeleteEffects(s_Weather.background);
    DeleteEffects(s_Weather.camera);
    s_Weather.levelCount = 0;
    s_Weather.level = -1;
    s_Weather.intensity = 0.0f;
    s_Weather.drift = 0.0f;
    s_Weather.driftStep = 0.01f;
    s_Weather.scene = nullptr;
}

float Intensity() { return s_Weather.intensity; }
int RainLevel() { return s_Weather.level; }
int RainLevelCount() { return s_Weather.levelCount; }
std::uint32_t ScheduleStart() { return s_Weather.start; }
std::uint32_t ScheduleLength() { return s_Weather.length; }
std::uint32_t FrameCounter() { return s_Weather.counter; }
float DriftValue() { return s_Weather.drift; }
float DriftStep() { return s_Weather.driftStep; }
const Vec4& Wind() { return s_Weather.wind; }

int EffectCount() { return static_cast<int>(s_Weather.background.size() + s_Weather.camera.size()); }

// Background effects come first, then the camera ones; an index outside the range gives null. The
// pointer stays owned by the list and ends with ReleaseWeather.
ParticleEffect* Effect(int index) {
    const auto b = static_cast<int>(s_Weather.background.size());
    if (index < 0 || index >= EffectCount()) return nullptr;
    return index < b ? s_Weather.background[static_cast<std::size_t>(index)]
                     : s_Weather.camera[static_cast<std::size_t>(index - b)];
}

int LiveParticles() {
    int n = 0;
    for (int i = 0; i < EffectCount(); ++i) n += Effect(i)->LiveCount();
    return n;
}

void SetDrift(float value, float step) {
    s_Weather.drift = value;
    s_Weather.driftStep = step;
}

// The stored intensity does not change until the next UpdateWeather, which evaluates exactly this
// counter value.
void SetSchedule(std::uint32_t counter, std::uint32_t start, std::uint32_t length) {
    s_Weather.counter = counter;
    s_Weather.start = start;
    s_Weather.length = std::max<std::uint32_t>(length, 1);
}

}  // namespace Weather
