/*
 * Turns a pass or shot request into a ball launch by finding the speed and elevation that meet a
 * target at a wanted time. A fixed source table is expanded once into descriptors; a model takes
 * one of them and reads its networks from disk, and models are grouped into ground, air and shot
 * sets shared by the whole process. Sets have to be loaded, normally through the counted
 * AcquireSets, before a network category can be solved. A request then goes from SolveWithTime,
 * which asks a model or bisects, through LaunchVelocity into the BallLaunch fields. Evaluation
 * writes into the shared networks and the ground search reuses one scratch body, so calls must not
 * overlap across threads.
 */
#include "match/FlightModel.h"

#include "foundation/FileLoad.h"
#include "foundation/MemPool.h"
#include "match/BallLaunch.h"
#include "match/BallTrajectory.h"
#include "match/BallVector.h"
#include "match/FlightModelScaling.h"
#include "match/NeuralNet.h"
#include "platform/kernel/Kernel.h"

#include <cmath>
#include <new>

using namespace BallVec;
namespace Scaling = FlightModelScaling;

namespace {

// Row of the constant table below, in descriptor index order. That order must stay in step with
// Scaling::kFits, the set lists and the literal indices 6 and 10 used further down.
struct DescriptorSource {
    float in[4];
    float out[4];
    const char* names[FlightModelDescriptor::kNameCount];
    bool network;
    bool table;
};

// The thirteen launch categories.
const DescriptorSource kSources[FlightModel::kDescriptorCount] = {
    {{0.1f, 5.0f, 0.0f, 0.0f}, {0.1f, 5.0f, 0.0f, 0.0f},
     {"ball/BallGroundPass_VeryShort.nnf", "BallGroundPass_VeryShort.td", "", "", "", "", "", "", ""}, false, false},
    {{0.5f, 20.0f, 0.0f, 0.0f}, {0.5f, 20.0f, 0.0f, 0.0f},
     {"ball/BallGroundPass_Short.nnf", "BallGroundPass_Short.td", "", "", "", "", "", "", ""}, true, false},
    {{5.0f, 30.0f, 0.0f, 0.0f}, {5.0f, 35.0f, 0.0f, 0.0f},
     {"ball/BallGroundPass_1Bounce.nnf", "BallGroundPass_1Bounce.td", "", "", "", "", "", "", ""}, true, false},
    {{10.0f, 60.0f, 0.15f, 0.15f}, {10.0f, 60.0f, 0.15f, 0.15f},
     {"ball/BallGroundPass_2Bounce.nnf", "BallGroundPass_2Bounce.td", "", "", "", "", "", "", ""}, true, false},
    {{10.0f, 37.0f, 0.3f, 0.3f}, {10.0f, 37.0f, 0.3f, 0.3f},
     {"ball/BallGroundPass_3Bounce.nnf", "BallGroundPass_3Bounce.td", "", "", "", "", "", "", ""}, true, false},
    {{10.0f, 60.0f, 0.4f, 0.4f}, {10.0f, 60.0f, 0.4f, 0.4f},
     {"ball/BallGroundPass_4Bounce.nnf", "BallGroundPass_4Bounce.td", "", "", "", "", "", "", ""}, true, false},
    {{1.0f, 60.0f, 0.1f, 1.5f}, {1.0f, 60.0f, 0.1f, 1.5f},
     {"ball/BallAirPass_Temporal.nnf", "BallAirPass_Temporal.td", "", "", "", "", "", "", ""}, true, false},
    {{1.0f, 31.0f, 0.1f, 1.5f}, {1.0f, 31.0f, 0.1f, 1.5f},
     {"ball/BallAirPass_OverTemporal.nnf", "BallAirPass_OverTemporal.td", "", "", "", "", "", "", ""}, true, false},
    {{1.0f, 14.0f, -1.55f, 1.0f}, {1.0f, 14.0f, -1.55f, 1.0f},
     {"ball/BallAirPass_UnderShortTemporal.nnf", "BallAirPass_UnderShortTemporal.td", "", "", "", "", "", "", ""},
     true, false},
    {{1.0f, 32.0f, 0.1f, 1.5f}, {1.0f, 32.0f, 0.1f, 1.5f},
     {"ball/BallAirPass_UnderTemporal.nnf", "BallAirPass_UnderTemporal.td", "", "", "", "", "", "", ""}, true, false},
    {{10.0f, 40.0f, 0.01f, 1.0f}, {6.0f, 45.0f, 0.01f, 1.0f},
     {"ball/BallAirShot_omni.nnf", "BallAirShot_Omni.nn", "ball/BallAirShot_maxDistance.nnf",
      "BallAirShot_maxDistance.nn", "ball/BallAirShot_Deflection.nnf", "ballAirshot_Deflection.nn", "", "", ""},
     true, false},
    {{1.0f, 40.0f, -1.5f, 0.7f}, {1.0f, 40.0f, -1.5f, 0.7f},
     {"ball/BallAirShot_omniIndirect.nnf", "BallAirShot_OmniIndirect.nn", "", "", "", "", "", "", ""}, true, false},
    {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f},
     {"ball/BallGroundPass_Long.nnf", "BallGroundPass_Long.nn", "", "", "", "", "", "", ""}, false, false},
};

// Registers a descriptor: ranges, names, the model constants of its input
// scaling and its kind from the two flags.
void Register(FlightModelDescriptor& d, int index, const DescriptorSource& s)
{
    // Value-initialising first leaves the members not assigned below, such as constants, integers
    // and extra, at zero.
    d = FlightModelDescriptor{};
    for (int i = 0; i < 4; ++i) {
        d.inputRange[i] = s.in[i];
        d.outputRange[i] = s.out[i];
    }
    for (int i = 0; i < FlightModelDescriptor::kNameCount; ++i) {
        d.names[i] = s.names[i];
    }
    // The network flag wins over the table flag, and a row with neither becomes kNoData, as rows 0
    // and 12 do.
    d.kind = s.network ? FlightModelDescriptor::kNeuralNet
                       : (s.table ? FlightModelDescriptor::kTable : FlightModelDescriptor::kNoData);
    const Scaling::Fit& fit = Scaling::kFits[index];
    d.counts[0] = fit.inputs;
    d.counts[1] = fit.outputs;
    d.counts[2] = 0;
    // A fit without inputs has no scaling to record. For descriptor 1 the distance domain 0 to 26
    // gives a scale of 0.8 / 26 and a minimum of -6.5, so 0 m maps to 0.2 and 26 m to 1.0.
    if (fit.inputs > 0) {
        d.vectors[0] = Vec4{Scaling::InputMinimum(fit.distance), Scaling::InputMinimum(fit.time),
                            Scaling::InputMinimum(fit.height), 0.0f};
        d.vectors[1] = Vec4{Scaling::InputScale(fit.distance), Scaling::InputScale(fit.time),
                            Scaling::InputScale(fit.height), 0.0f};
    }
}

const FlightModelDescriptor* Descriptors()
{
    // Built on the first call and not freed, so the descriptor pointers kept by models stay valid
    // for the rest of the run.
    static FlightModelDescriptor* s_pTable = [] {
        auto* table = new FlightModelDescriptor[FlightModel::kDescriptorCount];
        for (int i = 0; i < FlightModel::kDescriptorCount; ++i) {
            Register(table[i], i, kSources[i]);
        }
        return table;
    }();
    return s_pTable;
}

// The model sets: descriptors in set order.
const int kGroundSet[] = {0, 1, 2, 3, 4, 5};
// The position in a list is the model's slot in its set and need not follow the descriptor number:
// slot 1 here is descriptor 9. Descriptor 12 belongs to no set.
const int kAirSet[] = {6, 9, 8, 7};
const int kShotSet[] = {10, 11};
const int* const kSets[FlightModels::kSetCount] = {kGroundSet, kAirSet, kShotSet};
// Must equal the lengths of the lists above; it sizes the model arrays and bounds the loops over
// kSets.
const int kSetSizes[FlightModels::kSetCount] = {6, 4, 2};

// Process-wide state: one model array per set, a flag telling whether the set has been loaded, and
// the number of holders counted by AcquireSets and ReleaseSets.
struct ModelSets {
    FlightModel* models[FlightModels::kSetCount] = {nullptr, nullptr, nullptr};
    bool loaded[FlightModels::kSetCount] = {false, false, false};
    int bodies = 0;
};

// The arrays are allocated once with empty models. Loading and unloading a set change what the
// models hold, not the arrays, so the address of a model stays the same.
ModelSets& Sets()
{
    static ModelSets* s_pSets = [] {
        auto* sets = new ModelSets;
        for (int s = 0; s < FlightModels::kSetCount; ++s) {
            sets->models[s] = new FlightModel[static_cast<std::size_t>(kSetSizes[s])];
        }
        return sets;
    }();
    return *s_pSets;
}

// The table models: one 204-byte table per kind-2 descriptor.
struct FlightTable {
    std::uint8_t bytes[204];
};
FlightTable* s_pTables[FlightModel::kDescriptorCount] = {};
bool s_TablesLoaded = false;

// A NaN fails both comparisons and comes back unchanged.
float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Horizontal distance from the origin of a flight of a no-data ground
// category at the step, simulated on a scratch body.
float GroundDistanceAtStep(float speed, float elevation, float originHeight, unsigned step)
{
    // One scratch body serves every call and each StartFlight replaces the flight before it, so
    // the position has to be read before the next call.
    static BallTrajectory* s_pBody = new BallTrajectory(BallTrajectory::Scratch{});
    BallLaunch launch;
    launch.m_Position = Vec4{0.0f, originHeight, 0.0f, 1.0f};
    // The aim point lies one metre along +x at launch height. The heading is arbitrary, since only
    // the horizontal length travelled is returned.
    launch.m_Velocity = FlightModels::LaunchVelocity(launch.m_Position, Vec4{1.0f, originHeight, 0.0f, 1.0f}, speed,
                                                     elevation);
    launch.m_Kind = BallLaunch::kSimulate;
    s_pBody->StartFlight(launch);
    const unsigned last = s_pBody->m_SampleCount;
    unsigned index = s_pBody->StepToSampleIndex(step);
    // A step later than the simulated flight is capped at the sample count, so the distance stops
    // growing there.
    index = index < last ? index : last;
    return HorizontalLength(Sub(s_pBody->GetSamplePosition(index), launch.m_Position));
}

}  // namespace

// An index out of range yields descriptor 0 instead of failing, so callers that must tell the
// difference, like Load and SolveWithTime, check the range themselves.
const FlightModelDescriptor& FlightModel::GetDescriptor(int index)
{
    const FlightModelDescriptor* table = Descriptors();
    return table[index >= 0 && index < kDescriptorCount ? index : 0];
}

bool FlightModel::Load(int index)
{
    // Networks from an earlier load are released first, so a model can be loaded again without
    // leaking them.
    Unload();
    if (index < 0 || index >= kDescriptorCount) {
        return false;
    }
    m_pDescriptor = &GetDescriptor(index);
    m_DescriptorIndex = index;
    // A model without networks still remembers its descriptor and index, although the load reports
    // false.
    if (m_pDescriptor->kind != FlightModelDescriptor::kNeuralNet) {
        return false;
    }
    for (int slot = 0; slot < kNetworkSlots; ++slot) {
        // Names come in pairs of file and net, so slots 0 to 3 read entries 0, 2, 4 and 6.
        // Descriptor 10 fills three slots; the other network descriptors fill only slot 0.
        const char* file = m_pDescriptor->names[2 * slot];
        if (file == nullptr || file[0] == '\0') {
            continue;
        }
        m_pNetworks[slot] = new (std::nothrow) NeuralNet();
        m_pScaling[slot] = new (std::nothrow) FlightScaling{{0.0f, 0.0f}, {0.0f, 0.0f}};
        // If either allocation fails the network is not read, and Unload deletes the half that
        // exists. A network holding layers therefore has a scaling record beside it, which Solve
        // relies on.
        if (m_pNetworks[slot] == nullptr || m_pScaling[slot] == nullptr) {
            continue;
        }
        std::uint32_t size = 0;
        void* image = LoadFile_func(nullptr, file, &size);
        if (image != nullptr && size > 0 && m_pNetworks[slot]->ReadNnf(image, size) == 0) {
            // The record groups scales before offsets: closingValue and paramB serve the first
            // output, paramA and paramC the second. When the read fails the scales stay zero, and
            // Solve refuses a zero scale.
            const NeuralNet& net = *m_pNetworks[slot];
            *m_pScaling[slot] = FlightScaling{{net.closingValue, net.paramA}, {net.paramB, net.paramC}};
        } else {
            kvoPrintf("FlightModel::Load: no network from %s\n", file);
        }
        // Released whether or not the read succeeded, so the network must not keep pointers into
        // the image.
        Free(image);
    }
    // True says the descriptor is of the network kind, even when its files could not be read.
    // HasMainNetwork tells whether the model can be used.
    return true;
}

// The descriptor pointer and index are kept, so an unloaded model still says which category it
// was; what stops Solve afterwards is the missing main network.
void FlightModel::Unload()
{
    for (int slot = 0; slot < kNetworkSlots; ++slot) {
        delete m_pNetworks[slot];
        delete m_pScaling[slot];
        m_pNetworks[slot] = nullptr;
        m_pScaling[slot] = nullptr;
    }
}

int FlightModel::GetNetworkCount() const
{
    int n = 0;
    for (const NeuralNet* net : m_pNetworks) {
        n += net != nullptr ? 1 : 0;
    }
    return n;
}

const NeuralNet* FlightModel::GetNetwork(int slot) const
{
    // A bad slot and an unused slot look the same to the caller: both give null.
    return slot >= 0 && slot < kNetworkSlots ? m_pNetworks[slot] : nullptr;
}

const FlightScaling* FlightModel::GetScaling(int slot) const
{
    return slot >= 0 && slot < kNetworkSlots ? m_pScaling[slot] : nullptr;
}

bool FlightModel::HasMainNetwork() const
{
    return m_pNetworks[0] != nullptr && !m_pNetworks[0]->IsEmpty();
}

// Const applies to the model only: the inputs and results are written into the layers' own
// buffers, so two evaluations of one network cannot run at once. The input count must match the
// first layer exactly, while fewer outputs than the last layer holds may be asked for.
bool FlightModel::EvaluateScaled(int slot, const float* inputs, int inputCount, float* outputs, int outputCount) const
{
    const NeuralNet* net = GetNetwork(slot);
    if (net == nullptr || net->IsEmpty()) {
        return false;
    }
    NeuralLayer* first = net->GetFirstLayer();
    NeuralLayer* last = net->GetLastLayer();
    if (first->units != inputCount || last->units < outputCount) {
        return false;
    }
    for (int i = 0; i < inputCount; ++i) {
        // A layer's unit values start at index 1, hence the shift by one here and when the results
        // are read back.
        first->outputs[i + 1] = inputs[i];
    }
    NeuralNet::EvaluateLayers(first, Scaling::kGain);
    for (int i = 0; i < outputCount; ++i) {
        outputs[i] = last->outputs[i + 1];
    }
    return true;
}

// Two values go in, so a three-input main network is refused by the count check in EvaluateScaled.
bool FlightModel::EvaluateDirect(int slot, float a, float b, float out[2]) const
{
    if (m_DescriptorIndex < 0) {
        return false;
    }
    // The main network's distance and time domains are the default; the two optional networks of
    // descriptor 10 take different quantities and bring their own domains.
    Scaling::Range ra = Scaling::kFits[m_DescriptorIndex].distance;
    Scaling::Range rb = Scaling::kFits[m_DescriptorIndex].time;
    if (m_DescriptorIndex == 10 && slot == 1) {
        ra = Scaling::kMaxDistanceSpeed;
        rb = Scaling::kMaxDistanceElevation;
    } else if (m_DescriptorIndex == 10 && slot == 2) {
        ra = Scaling::kDeflectionSpeed;
        rb = Scaling::kDeflectionAngle;
    }
    // For the maximum-distance network's speed domain of 6 to 45, a speed of 50 scales to about
    // 1.10 and is cut to 1, while a speed of 2 scales to about 0.12 and passes, because the domain
    // itself begins at 0.2.
    const float in[2] = {Clamp01(Scaling::Scaled(a, ra)), Clamp01(Scaling::Scaled(b, rb))};
    const FlightScaling* scaling = GetScaling(slot);
    const NeuralNet* net = GetNetwork(slot);
    if (scaling == nullptr || net == nullptr || net->IsEmpty()) {
        return false;
    }
    const int outputs = net->GetLastLayer()->units >= 2 ? 2 : 1;
    float raw[2] = {0.0f, 0.0f};
    if (!EvaluateScaled(slot, in, 2, raw, outputs)) {
        return false;
    }
    // Both results get a value. A missing second output or a zero scale falls back to the offset,
    // which also avoids dividing by zero.
    for (int i = 0; i < 2; ++i) {
        out[i] = i < outputs && scaling->scale[i] != 0.0f ? raw[i] / scaling->scale[i] + scaling->offset[i]
                                                          : scaling->offset[i];
    }
    return true;
}

// Unlike EvaluateDirect, the inputs are not clamped, so a request outside the fitted domain is
// extrapolated by the network.
bool FlightModel::Solve(float distance, float time, float height, float& speed, float& elevation) const
{
    if (m_DescriptorIndex < 0 || !HasMainNetwork()) {
        return false;
    }
    const Scaling::Fit& fit = Scaling::kFits[m_DescriptorIndex];
    if (fit.inputs < 2) {
        return false;
    }
    // All three are scaled but only the first fit.inputs are passed on, so two-input categories
    // ignore the height. For descriptor 6, 40.5 m, 2.52 s and 15 m are the middles of their
    // domains and each becomes 0.6.
    const float in[3] = {Scaling::Scaled(distance, fit.distance), Scaling::Scaled(time, fit.time),
                         Scaling::Scaled(height, fit.height)};
    const int outputs = m_pNetworks[0]->GetLastLayer()->units >= 2 ? 2 : 1;
    float raw[2] = {0.0f, 0.0f};
    if (!EvaluateScaled(0, in, fit.inputs, raw, outputs)) {
        return false;
    }
    const FlightScaling& s = *m_pScaling[0];
    // The elevation scale matters only when the network has a second output; with one output just
    // its offset is used.
    if (s.scale[0] == 0.0f || (outputs == 2 && s.scale[1] == 0.0f)) {
        return false;
    }
    // If speeds of 1 to 60 were laid on outputs 0.1 to 0.9, the scale is 0.8 / 59 and the offset
    // -6.375, so a raw 0.5 gives 36.875 - 6.375 = 30.5 m/s.
    speed = raw[0] / s.scale[0] + s.offset[0];
    elevation = outputs == 2 ? raw[1] / s.scale[1] + s.offset[1] : s.offset[1];
    return true;
}

// ------------------------------------------------------------------ sets

void FlightModels::EnsureLoaded(int set)
{
    if (set < 0 || set >= kSetCount) {
        return;
    }
    ModelSets& sets = Sets();
    if (sets.loaded[set]) {
        return;
    }
    for (int i = 0; i < kSetSizes[set]; ++i) {
        sets.models[set][i].Load(kSets[set][i]);
    }
    // Set even if some files failed to load, so those are not tried again until the set has been
    // unloaded.
    sets.loaded[set] = true;
}

// Works on the flag alone and does not look at the holder count, so a direct call empties the set
// even while bodies still hold it.
void FlightModels::Unload(int set)
{
    if (set < 0 || set >= kSetCount) {
        return;
    }
    ModelSets& sets = Sets();
    if (!sets.loaded[set]) {
        return;
    }
    for (int i = 0; i < kSetSizes[set]; ++i) {
        sets.models[set][i].Unload();
    }
    sets.loaded[set] = false;
}

bool FlightModels::IsLoaded(int set)
{
    return set >= 0 && set < kSetCount && Sets().loaded[set];
}

void FlightModels::AcquireSets()
{
    // Only the step from 0 to 1 loads. Each call needs one matching ReleaseSets, or the networks
    // stay in memory.
    if (Sets().bodies++ == 0) {
        for (int s = 0; s < kSetCount; ++s) {
            EnsureLoaded(s);
        }
    }
}

void FlightModels::ReleaseSets()
{
    ModelSets& sets = Sets();
    // The test for a positive count makes a surplus release do nothing instead of driving the
    // count below zero.
    if (sets.bodies > 0 && --sets.bodies == 0) {
        for (int s = 0; s < kSetCount; ++s) {
            Unload(s);
        }
    }
}

int FlightModels::GetSetOf(int index)
{
    for (int s = 0; s < kSetCount; ++s) {
        for (int i = 0; i < kSetSizes[s]; ++i) {
            if (kSets[s][i] == index) {
                return s;
            }
        }
    }
    // Reached for descriptor 12 and for any index outside the table.
    return -1;
}

int FlightModels::GetSetSize(int set)
{
    return set >= 0 && set < kSetCount ? kSetSizes[set] : 0;
}

int FlightModels::GetSetDescriptor(int set, int slot)
{
    return set >= 0 && set < kSetCount && slot >= 0 && slot < kSetSizes[set] ? kSets[set][slot] : -1;
}

// A non-null result does not promise a network: descriptor 0 sits in the ground set without one,
// so callers also check HasMainNetwork.
const FlightModel* FlightModels::FindModel(int index)
{
    const int set = GetSetOf(index);
    if (set < 0 || !IsLoaded(set)) {
        return nullptr;
    }
    for (int i = 0; i < kSetSizes[set]; ++i) {
        if (kSets[set][i] == index) {
            return &Sets().models[set][i];
        }
    }
    return nullptr;
}

void FlightModels::LoadTables()
{
    if (s_TablesLoaded) {
        return;
    }
    // Raised before reading, so a table whose file fails is not tried again.
    s_TablesLoaded = true;
    for (int i = 0; i < FlightModel::kDescriptorCount; ++i) {
        const FlightModelDescriptor& d = FlightModel::GetDescriptor(i);
        const char* file = d.names[FlightModelDescriptor::kTableFile];
        if (d.kind != FlightModelDescriptor::kTable || file == nullptr || file[0] == '\0') {
            continue;
        }
        std::uint32_t size = 0;
        void* image = LoadFile_func(nullptr, file, &size);
        auto* table = new (std::nothrow) FlightTable{};
        if (table != nullptr && image != nullptr) {
            // Copies at most 204 bytes. The table starts zeroed, so a shorter file leaves zeros at
            // the end and an unreadable one leaves the whole table zero.
            const std::uint32_t n = size < sizeof table->bytes ? size : static_cast<std::uint32_t>(sizeof table->bytes);
            const auto* bytes = static_cast<const std::uint8_t*>(image);
            for (std::uint32_t b = 0; b < n; ++b) {
                table->bytes[b] = bytes[b];
            }
        }
        s_pTables[i] = table;
        Free(image);
    }
}

// ------------------------------------------------------------------ launches

Vec4 FlightModels::LaunchVelocity(const Vec4& origin, const Vec4& target, float speed, float elevation)
{
    // Only the horizontal direction to the target counts here; its height has to be covered by the
    // elevation already.
    const float dx = target.x - origin.x;
    const float dz = target.z - origin.z;
    // With the target straight above, below or at the origin there is no heading, and the launch
    // goes along +x.
    const float yaw = dx == 0.0f && dz == 0.0f ? 0.0f : MathUtil::FastAtan2(dz, dx);
    // Speed 20 at elevation 0.5 splits into about 17.6 horizontally and 9.6 upwards; for a target
    // 3 m along x and 4 m along z the horizontal part becomes roughly 10.5 and 14.0.
    const float flat = speed * MathUtil::FastCos(elevation);
    return Vec4{flat * MathUtil::FastCos(yaw), speed * MathUtil::FastSin(elevation), flat * MathUtil::FastSin(yaw),
                0.0f};
}

namespace {

// Speed, elevation and arrival time for a request.
bool SolveWithTime(const FlightRequest& r, float& speed, float& elevation, float& time)
{
    const int index = r.category;
    if (index < 0 || index >= FlightModel::kDescriptorCount) {
        return false;
    }
    const FlightModelDescriptor& d = FlightModel::GetDescriptor(index);
    const float distance = HorizontalLength(Sub(r.target, r.origin));
    const float height = r.target.y - r.origin.y;
    // Stays at or below zero for a no-data category launched by speed, which BuildLaunch later
    // reads as having no arrival step.
    time = r.time;

    if (d.kind == FlightModelDescriptor::kNoData) {
        // No model data: the speed is searched on the simulated flight.
        if (!(d.outputRange[1] > d.outputRange[0])) {
            // Descriptor 12 ends here: its output range is 0 to 0, leaving no speeds to search.
            return false;
        }
        elevation = d.outputRange[2];
        if (!(time > 0.0f)) {
            if (!(r.speed > 0.0f)) {
                return false;
            }
            speed = r.speed;
            return true;
        }
        // Fifty steps a second plus one, so 1.5 s is step 76. BuildLaunch uses the same formula,
        // which keeps the searched step and the launch's arrival step equal.
        const unsigned step = static_cast<unsigned>(time * 50.0f) + 1;
        float lo = d.outputRange[0];
        float hi = d.outputRange[1];
        // Bisection, which relies on a faster ball being farther away at the given step. A target
        // out of reach is not an error: the search closes in on the end of the speed range and
        // still returns true.
        for (int i = 0; i < 24; ++i) {
            const float mid = 0.5f * (lo + hi);
            if (GroundDistanceAtStep(mid, elevation, r.origin.y, step) < distance) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        speed = 0.5f * (lo + hi);
        return true;
    }

    const FlightModel* model = FlightModels::FindModel(index);
    if (model == nullptr || !model->HasMainNetwork()) {
        // Here the set is not loaded or its main file could not be read.
        return false;
    }
    if (time > 0.0f) {
        return model->Solve(distance, time, height, speed, elevation);
    }
    if (!(r.speed > 0.0f)) {
        return false;
    }
    // By speed: the arrival time whose launch has that speed (the speed
    // falls as the time grows).
    const FlightModelScaling::Range range = FlightModelScaling::kFits[index].time;
    // The search stays inside the fitted time domain, where the network was trained. A speed that
    // no time in it produces ends at one of the limits.
    float lo = range.lo;
    float hi = range.hi;
    for (int i = 0; i < 24; ++i) {
        const float mid = 0.5f * (lo + hi);
        float s = 0.0f;
        float e = 0.0f;
        if (!model->Solve(distance, mid, height, s, e)) {
            return false;
        }
        // Too fast means the ball needs longer. For descriptor 1 the first try is 3.02 s; if that
        // is too fast, the next is 4.51 s.
        if (s > r.speed) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    time = 0.5f * (lo + hi);
    // Solved once more so that speed and elevation belong to the final time; the speed is the
    // model's and may differ slightly from the requested one.
    return model->Solve(distance, time, height, speed, elevation);
}

}  // namespace

bool FlightModels::SolveRequest(const FlightRequest& request, float& speed, float& elevation)
{
    // The arrival time is worked out as well but dropped; BuildLaunch is the call that keeps it.
    // The two results mean something only when true is returned.
    float time = 0.0f;
    return SolveWithTime(request, speed, elevation, time);
}

bool FlightModels::BuildLaunch(const FlightRequest& r, BallLaunch& out)
{
    float speed = 0.0f;
    float elevation = 0.0f;
    float time = 0.0f;
    if (!SolveWithTime(r, speed, elevation, time)) {
        return false;
    }
    // Comes after the solve, so a failed request leaves the caller's launch untouched, and before
    // the assignments, so that clearing cannot undo them.
    out.ClearRequest();
    out.m_Position = Point(r.origin);
    out.m_Velocity = LaunchVelocity(r.origin, r.target, speed, elevation);
    out.m_Spin = Direction(r.spin);
    // Derived from the spin just stored, so it must follow that assignment.
    out.m_AngularMomentum = Scale(out.m_Spin, BallPhysics::kInertia);
    out.m_BodyState = BallPhysics::kAirborne;
    out.m_Surface = BallPhysics::kGround;
    out.m_SurfaceIsGround = true;
    out.m_TimeStep = BallPhysics::kSampleInterval;
    out.m_Speed = speed;
    out.m_Elevation = elevation;
    out.m_Category = r.category;
    out.m_RequestType = r.type;
    out.m_Origin = Point(r.origin);
    out.m_TargetOffset = Direction(Sub(r.target, r.origin));
    out.m_HasTarget = true;
    out.m_ArrivalDistance = HorizontalLength(out.m_TargetOffset);
    out.m_ArrivalTime = time;
    // An arrival at 2.0 s is step 101; 0 stands for no known arrival time.
    out.m_ArrivalStep = time > 0.0f ? static_cast<int>(time * 50.0f) + 1 : 0;
    switch (GetSetOf(r.category)) {
    case kGroundPasses:
        // On the target at the arrival step.
        out.m_Kind = out.m_ArrivalStep > 0 ? BallLaunch::kToArrivalStep : BallLaunch::kTracked;
        // Within the ground set only descriptor 0 launched by speed gets here, since the network
        // categories come back from the solver with a positive time.
        if (out.m_Kind == BallLaunch::kTracked) {
            out.m_Options = BallLaunch::kHorizontalArrival;
        }
        break;
    case kAirPasses:
        // Retimed onto the target at the arrival step.
        out.m_Kind = BallLaunch::kTracked;
        out.m_Options = BallLaunch::kHeightArrival;
        out.m_ArrivalMode = 0;
        break;
    default:
        // Shots: sheared onto the target where the ball arrives.
        out.m_Kind = BallLaunch::kTrackedShot;
        out.m_Options = BallLaunch::kHeightArrival;
        out.m_ArrivalMode = 1;
        break;
    }
    return true;
}

namespace {

// Common path of the two cross builders. It needs the air set loaded and leaves aim unwritten on
// failure.
bool BuildTimedAirLaunch(BallLaunch& record, const Vec4& target, Vec4& aim, const BallPhysics& ball, float time)
{
    constexpr int kAirPassByTime = 6;
    FlightRequest request;
    request.origin = Point(ball.m_Position);
    request.target = Point(target);
    request.time = time;
    request.category = kAirPassByTime;
    // The time is tested first because BuildLaunch would take a time not above 0 as a request by
    // speed, and no speed is set here.
    if (!(time > 0.0f) || !FlightModels::BuildLaunch(request, record)) {
        return false;
    }
    aim = record.m_Velocity;
    return true;
}

}  // namespace

bool FlightModels::BuildLaunchAtBallHeight(BallLaunch& record, const Vec4& target, Vec4& aim, float travelTime,
                                           const BallPhysics& ball)
{
    // Works on a copy whose height equals the ball's, so the model is asked for a height
    // difference of 0, the lower end of descriptor 6's height domain.
    Vec4 level = target;
    level.y = ball.m_Position.y;
    return BuildTimedAirLaunch(record, level, aim, ball, travelTime);
}

bool FlightModels::BuildLaunchToTarget(BallLaunch& record, const Vec4& target, Vec4& aim, const BallPhysics& ball,
                                       float travelTime)
{
    // The target keeps its own height. One below the ball gives a negative difference, outside the
    // fitted 0 to 30 m, and is extrapolated rather than refused.
    return BuildTimedAirLaunch(record, target, aim, ball, travelTime);
}
