// The ball's flight models: for a pass, a cross, a shot or a clearance they
// give the launch (speed and elevation, turned towards the target) that
// carries the ball to where and when it should arrive. One model per launch
// category, described by one of thirteen descriptors; most are small
// feed-forward networks read from ".nnf" files (FlightModelScaling.h says how
// they see their inputs and outputs), some have no data.
#pragma once

#include "foundation/MathUtil.h"

#include <cstddef>
#include <cstdint>

class BallLaunch;
class BallPhysics;
class BallTrajectory;
class NeuralNet;

// One launch category.
struct FlightModelDescriptor {
    enum Kind { kNeuralNet = 1, kTable = 2, kNoData = 3 };
    enum Name { kMainFile = 0, kMainNet = 1, kOptionalFile1 = 2, kOptionalNet1 = 3, kOptionalFile2 = 4,
                kOptionalNet2 = 5, kOptionalFile3 = 6, kOptionalNet3 = 7, kTableFile = 8, kNameCount = 9 };

    // {minimum speed, maximum speed, minimum elevation, maximum elevation}
    float inputRange[4];
    float outputRange[4];
    // vector 0: the inputs' minima (distance, time, height); vector 1: their
    // scales (FlightModelScaling).
    Vec4 vectors[4];
    float constants[12];
    // inputs, outputs, 0
    int counts[3];
    int integers[5];
    const char* names[kNameCount];
    int kind;
    int extra;
};

// Output scaling of one network: value = output / scale + offset.
struct FlightScaling {
    float scale[2];
    float offset[2];
};

class FlightModel {
public:
    static constexpr int kNetworkSlots = 4;
    static constexpr int kDescriptorCount = 13;

    // The descriptor table (built on first use).
    static const FlightModelDescriptor& GetDescriptor(int index);

    FlightModel() = default;
    ~FlightModel() { Unload(); }
    FlightModel(const FlightModel&) = delete;
    FlightModel& operator=(const FlightModel&) = delete;

    // Only descriptors of kind 1 load: the main network and one per optional
    // name, each read from its file (a file that is missing or refused
    // leaves its network empty). Returns whether anything was loaded.
    bool Load(int descriptorIndex);
    void Unload();

    int GetDescriptorIndex() const { return m_DescriptorIndex; }
    const FlightModelDescriptor* GetDescriptor() const { return m_pDescriptor; }
    // Networks allocated (loaded or empty).
    int GetNetworkCount() const;
    const NeuralNet* GetNetwork(int slot) const;
    const FlightScaling* GetScaling(int slot) const;
    // Whether the main network holds layers.
    bool HasMainNetwork() const;

    // Evaluates a network on already scaled inputs; the raw outputs.
    bool EvaluateScaled(int slot, const float* inputs, int inputCount, float* outputs, int outputCount) const;
    // The direct evaluation: two inputs scaled by the network's input
    // domains and clamped to [0, 1]; outputs unscaled by its scaling record.
    bool EvaluateDirect(int slot, float a, float b, float out[2]) const;
    // Speed and elevation for a flight over the horizontal distance that
    // arrives after the time at the height above its origin.
    bool Solve(float distance, float time, float height, float& speed, float& elevation) const;

private:
    NeuralNet* m_pNetworks[kNetworkSlots] = {nullptr, nullptr, nullptr, nullptr};
    FlightScaling* m_pScaling[kNetworkSlots] = {nullptr, nullptr, nullptr, nullptr};
    const FlightModelDescriptor* m_pDescriptor = nullptr;
    int m_DescriptorIndex = -1;
};

// A launch asked for by a player action.
struct FlightRequest {
    Vec4 origin{0.0f, 0.108f, 0.0f, 1.0f};
    Vec4 target{0.0f, 0.108f, 0.0f, 1.0f};
    // Arrival time in seconds; when not above 0 the speed is used instead.
    float time = -1.0f;
    float speed = -1.0f;
    // The descriptor of the category (0-12).
    int category = 1;
    // Request type 1-5 of the asking action.
    int type = 1;
    Vec4 spin{0.0f, 0.0f, 0.0f, 0.0f};
};

class FlightModels {
public:
    enum Set { kGroundPasses = 0, kAirPasses = 1, kShots = 2, kSetCount = 3 };

    // Ensure a set is loaded (unless its flag is set) / unload it.
    static void EnsureLoaded(int set);
    static void Unload(int set);
    static bool IsLoaded(int set);
    // Every ball body holds the three sets: they are loaded when the first
    // body is built and unloaded when the last one goes, so every match reads
    // the network files again.
    static void AcquireSets();
    static void ReleaseSets();

    // The model of a descriptor in its set, or null (no set, not loaded).
    static const FlightModel* FindModel(int descriptorIndex);
    static int GetSetOf(int descriptorIndex);
    static int GetSetSize(int set);
    static int GetSetDescriptor(int set, int slot);

    // The table models of the kind-2 descriptors, read once.
    static void LoadTables();

    // Fills a launch of the request: speed and elevation from the category's
    // model, turned towards the target, with the arrival options of its set.
    // False when the category has no usable model.
    static bool BuildLaunch(const FlightRequest& request, BallLaunch& out);
    // The cross's two builders: a launch from the ball's position that
    // reaches the target after the travel time, through the air pass by time
    // (descriptor 6); aim receives the launch velocity. The first is for a
    // target at the ball's own height (its height is taken from the ball),
    // the second for a target at any height. False when the model cannot
    // solve it.
    static bool BuildLaunchAtBallHeight(BallLaunch& record, const Vec4& target, Vec4& aim, float travelTime,
                                        const BallPhysics& ball);
    static bool BuildLaunchToTarget(BallLaunch& record, const Vec4& target, Vec4& aim, const BallPhysics& ball,
                                    float travelTime);
    // Speed and elevation of the category for the request (no launch).
    static bool SolveRequest(const FlightRequest& request, float& speed, float& elevation);
    // The launch velocity of a speed and elevation towards the target.
    static Vec4 LaunchVelocity(const Vec4& origin, const Vec4& target, float speed, float elevation);
};
