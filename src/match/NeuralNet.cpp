/*
 * Turns a network image into linked layers and runs them forward. ReadNnf checks the header and
 * passes the bytes to ReadKind4, which measures the entire image before Build allocates a layer,
 * then copies the weights in. Units are numbered from 1 throughout, because slot 0 of a layer's
 * outputs and column 0 of its weight rows belong to the constant input. EvaluateLayers needs
 * nothing but the layer links, so it can start at whichever layer the caller has filled.
 */
#include "match/NeuralNet.h"

#include "foundation/MathUtil.h"
#include "platform/kernel/Kernel.h"

#include <cstring>
#include <new>
#include <vector>

namespace {

// Assembles the word byte by byte, so neither the alignment of p nor the host's byte order
// matters: 04 00 01 00 gives 0x00010004, which is version 1 and kind 4. The caller must have
// checked that four bytes are there.
std::uint32_t Word(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

float Float(const std::uint8_t* p)
{
    const std::uint32_t w = Word(p);
    float f;
    // Copying the bits keeps the float exactly as stored and avoids reading an integer through a
    // float pointer.
    std::memcpy(&f, &w, sizeof f);
    return f;
}

// Layers larger than this are refused even when an image claims them.
constexpr std::uint32_t kMaxUnits = 1u << 16;

}  // namespace

NeuralNet::~NeuralNet()
{
    FreeLayers();
}

void NeuralNet::FreeLayers()
{
    // The outputs pointer is the start of the layer's single block, so freeing it also frees the
    // row pointers and weights. On an empty network the loop does not run, which is why Build and
    // ReadNnf can call this unconditionally.
    for (int i = 0; i < layerCount; ++i) {
        if (layers[i] != nullptr) {
            ::operator delete(layers[i]->outputs);
            delete layers[i];
        }
    }
    delete[] layers;
    layers = nullptr;
    firstLayer = nullptr;
    lastLayer = nullptr;
    layerCount = 0;
    hiddenCount = 0;
}

bool NeuralNet::AllocateLayer(NeuralLayer* layer, int units, NeuralLayer* previous, NeuralLayer* next)
{
    layer->units = units;
    layer->previous = previous;
    layer->next = next;
    const std::size_t prevUnits = previous != nullptr ? static_cast<std::size_t>(previous->units) : 0;
    const std::size_t n = static_cast<std::size_t>(units);
    // One zeroed block: the outputs, the row pointers, then the weight rows.
    std::size_t outputsBytes = (n + 1) * sizeof(float);
    // The row pointers follow the outputs and need pointer alignment. With 8-byte pointers, 4
    // units take 20 bytes, rounded up to 24; 3 units take 16 and stay there.
    outputsBytes = (outputsBytes + alignof(float*) - 1) & ~(alignof(float*) - 1);
    const std::size_t rowsBytes = (n + 1) * sizeof(float*);
    // A row has one float more than the previous layer has units, for column 0. The first layer
    // has no predecessor, so its rows are one float wide.
    const std::size_t weightsBytes = n * (prevUnits + 1) * sizeof(float);
    void* block = ::operator new(outputsBytes + rowsBytes + weightsBytes, std::nothrow);
    if (block == nullptr) {
        return false;
    }
    // The zeroes matter: the reader never writes column 0, and EvaluateLayers still sums it.
    std::memset(block, 0, outputsBytes + rowsBytes + weightsBytes);
    auto* bytes = static_cast<std::uint8_t*>(block);
    layer->outputs = reinterpret_cast<float*>(bytes);
    layer->weights = reinterpret_cast<float**>(bytes + outputsBytes);
    float* w = reinterpret_cast<float*>(bytes + outputsBytes + rowsBytes);
    layer->weights[0] = nullptr;
    for (std::size_t j = 1; j <= n; ++j) {
        // With 3 previous units the rows are 4 floats apart: row 1 starts at w, row 2 at w + 4.
        layer->weights[j] = w + (j - 1) * (prevUnits + 1);
    }
    return true;
}

bool NeuralNet::Build(int inputs, int outputs, int hidden, const int* hiddenSizes, float a, float b, float c)
{
    FreeLayers();
    const int count = hidden + 2;
    layers = new NeuralLayer*[static_cast<std::size_t>(count)];
    // The layer objects must all exist before the next loop, since AllocateLayer stores a pointer
    // to the following one.
    for (int i = 0; i < count; ++i) {
        layers[i] = new NeuralLayer();
    }
    // Set before the allocations so that FreeLayers reaches the layers already built if a later
    // one fails.
    layerCount = count;
    hiddenCount = hidden;
    for (int i = 0; i < count; ++i) {
        // With one hidden layer, i = 0 takes inputs, i = 1 takes hiddenSizes[0] and i = 2 takes
        // outputs. Going upwards also means the previous layer's units are set by the time they
        // size the rows.
        const int units = i == 0 ? inputs : (i == count - 1 ? outputs : hiddenSizes[i - 1]);
        if (!AllocateLayer(layers[i], units, i > 0 ? layers[i - 1] : nullptr, i + 1 < count ? layers[i + 1] : nullptr)) {
            layers[i]->outputs = nullptr;
            FreeLayers();
            return false;
        }
    }
    firstLayer = layers[0];
    lastLayer = layers[count - 1];
    paramA = a;
    paramB = b;
    paramC = c;
    paramD = 0.5f;
    return true;
}

int NeuralNet::ReadNnf(const void* image, std::size_t size)
{
    FreeLayers();
    // Build does not touch closingValue, so it is cleared here or a failed read would keep the old
    // one.
    closingValue = 0.0f;
    const auto* p = static_cast<const std::uint8_t*>(image);
    if (p == nullptr || size < 4) {
        kvoPrintf("NeuralNet: image too short\n");
        return -1;
    }
    const std::uint32_t header = Word(p);
    if ((header >> 16) != kVersion || (header & 0xffffu) != kKind) {
        kvoPrintf("NeuralNet: unsupported header 0x%08x\n", header);
        return -1;
    }
    return ReadKind4(p, size);
}

int NeuralNet::ReadKind4(const std::uint8_t* p, std::size_t size)
{
    // Check every count and size against the image before building anything.
    if (size < 12) {
        kvoPrintf("NeuralNet: image too short\n");
        return -1;
    }
    const std::uint32_t sizeCount = Word(p + 4);
    const std::uint32_t hidden = Word(p + 8);
    // Dividing the remaining bytes by 4 avoids a product that could overflow, and the length check
    // above keeps size - 12 from wrapping.
    if (sizeCount < 2 || sizeCount != hidden + 2 || sizeCount > (size - 12) / 4) {
        kvoPrintf("NeuralNet: layer counts %u and %u do not fit the image\n", sizeCount, hidden);
        return -1;
    }
    std::vector<int> sizes(sizeCount);
    std::uint64_t at = 12 + 4ull * sizeCount;
    for (std::uint32_t i = 0; i < sizeCount; ++i) {
        const std::uint32_t units = Word(p + 12 + 4 * i);
        // The cap lets the size fit an int and keeps the 64-bit walk below far from overflow.
        if (units == 0 || units > kMaxUnits) {
            kvoPrintf("NeuralNet: layer %u has %u units\n", i, units);
            return -1;
        }
        sizes[i] = static_cast<int>(units);
    }
    // Walk the layer records: each must repeat its size and its predecessor's.
    std::uint64_t walk = at;
    for (std::uint32_t i = 0; i < sizeCount; ++i) {
        if (walk + 8 > size) {
            kvoPrintf("NeuralNet: image ends inside layer %u\n", i);
            return -1;
        }
        const std::uint32_t units = Word(p + walk);
        const std::uint32_t prevUnits = Word(p + walk + 4);
        const std::uint32_t wantPrev = i == 0 ? 0u : static_cast<std::uint32_t>(sizes[i - 1]);
        if (units != static_cast<std::uint32_t>(sizes[i]) || prevUnits != wantPrev) {
            kvoPrintf("NeuralNet: layer %u record (%u, %u) does not match its sizes\n", i, units, prevUnits);
            return -1;
        }
        // A record is 8 bytes of header, then 16 per previous unit and 8 more for each unit: 2
        // units after 3 take 8 + 2 * (48 + 8) = 120 bytes.
        walk += 8 + static_cast<std::uint64_t>(units) * (16ull * prevUnits + 8);
    }
    if (walk + 16 > size) {
        kvoPrintf("NeuralNet: image of %zu bytes is shorter than its layers\n", size);
        return -1;
    }

    // The hidden sizes start at the second entry. Of the values set here, paramD alone outlasts
    // the read.
    if (!Build(sizes.front(), sizes.back(), static_cast<int>(hidden), sizes.data() + 1, 0.5f, 0.05f, 1.0f)) {
        kvoPrintf("NeuralNet: no memory for the layers\n");
        return -1;
    }
    // Advances by the same amounts as the walk above, so at ends where walk did and no further
    // length checks are needed.
    for (int i = 0; i < layerCount; ++i) {
        NeuralLayer* layer = layers[i];
        const int prevUnits = layer->PreviousUnits();
        at += 8;
        for (int j = 1; j <= layer->units; ++j) {
            for (int k = 1; k <= prevUnits; ++k) {
                layer->weights[j][k] = Float(p + at);
                at += 16;
            }
            // A starting value: evaluation overwrites it in the layers after the one it starts
            // from.
            layer->outputs[j] = Float(p + at);
            at += 8;
        }
    }
    closingValue = Float(p + at);
    paramB = Float(p + at + 4);
    paramA = Float(p + at + 8);
    paramC = Float(p + at + 12);
    return 0;
}

// The starting layer's outputs are read, not computed; the results written to one layer are the
// inputs of the next pass. A null or last layer does nothing.
void NeuralNet::EvaluateLayers(NeuralLayer* layer, float gain)
{
    for (; layer != nullptr && layer->next != nullptr; layer = layer->next) {
        NeuralLayer* next = layer->next;
        for (int i = 1; i <= next->units; ++i) {
            const float* w = next->weights[i];
            float s = 0.0f;
            for (int k = 0; k <= layer->units; ++k) {
                s += w[k] * layer->outputs[k];
            }
            // The fast exponential has no range check: beyond +-80 the logistic
            // is 0 or 1 to float precision anyway.
            float x = -gain * s;
            x = x > 80.0f ? 80.0f : (x < -80.0f ? -80.0f : x);
            // A sum of 0 gives x = 0 and an output of about 0.5; a large positive gain * s drives
            // it towards 1.
            next->outputs[i] = 1.0f / (1.0f + MathUtil::FastExp(x));
        }
    }
}
