// The match's weather as the picture shows it: fog by weather and time of
// day, the light level, and rain and snow as particle effects. Rain comes and
// goes by a schedule whose smooth intensity picks a rain level (texture and
// emission rate), switches the rain on and off, darkens the light and blends
// the day's fog towards the rainy one. A slowly wandering drift value serves
// the stadium's objects. Weather: 0 clear, 1 overcast, 2 rain, 3 snow; time
// of day 0 day, 1 night. Every draw comes from PresentationRandom: the
// weather never moves the match.
#pragma once

#include "foundation/MathUtil.h"

#include <cstdint>

class Camera;
class ParticleEffect;
class Scene;
class Texture;
class XmlNode;

struct WeatherFogEntry {
    int colour[3];
    float nearRange, farRange;
    float nearAmount, farAmount;
};

namespace Weather {

constexpr int kRain = 2;
constexpr int kSnow = 3;
constexpr int kMaxRainLevels = 8;

// The fog table, index = time of day + 2 x weather.
const WeatherFogEntry& FogEntry(int index);

// The match's weather, its time of day and its length setting (the period
// of the rain's schedule is that x FramesPerSecond x 120 frames).
void SetCurrentWeather(int weather, int timeOfDay, int matchLength);
int CurrentWeather();
int TimeOfDay();

// Builds the weather of the scene (fog, light, effects, schedule); the rain
// and snow files are read under directory ("outgame\\" on the disc).
void SetUpWeather(Scene* scene, const char* directory = "outgame\\");
void ApplyWeatherFog();
// The PARTICLE_SYSTEM elements of a weather file's root as effects (camera
// ones at a distance above 0) and, for the rain's background file, its
// TEXTURE elements as the rain levels.
void ReadEffects(const XmlNode* root, float cameraDistance, std::uint32_t priority, bool rainLevels);
// Each frame of the engine: the drift, then UpdateWeather; nothing moves
// while a replay is shown.
void UpdateWeatherDrift(bool replayShown);
void UpdateWeather();
void StopWeatherEffects();
void ReleaseWeather();
// Each frame of the drawing: the effects' particles step and the camera's
// effects follow the camera (not while a replay plays: they hold still).
void UpdateWeatherEffects(const Camera* camera, float playbackSpeed);

// A kick-off restarts the schedule.
void RestartSchedule();

// The intensity of the schedule at frame n (start, length as made).
float IntensityAt(std::uint32_t frame, std::uint32_t start, std::uint32_t length);
// The rain level of an intensity for count levels.
int RainLevelFor(float intensity, int count);

// The state, read by tests, tools and the stadium.
float Intensity();
int RainLevel();
int RainLevelCount();
std::uint32_t ScheduleStart();
std::uint32_t ScheduleLength();
std::uint32_t FrameCounter();
float DriftValue();
float DriftStep();
const Vec4& Wind();
int EffectCount();
ParticleEffect* Effect(int index);
int LiveParticles();
// Sets the drift for a test.
void SetDrift(float value, float step);
// Sets the frame counter and the schedule for a test.
void SetSchedule(std::uint32_t counter, std::uint32_t start, std::uint32_t length);

}  // namespace Weather

// The stadium's switch: while set, rain and snow stop.
extern bool gStadiumNoWeather;
