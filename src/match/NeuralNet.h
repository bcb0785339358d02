// The small feed-forward networks of some of the ball's flight models, read
// from ".nnf" images. The caller writes the inputs into the first layer's
// outputs 1..n, evaluates, and reads the last layer's outputs 1..n.
//
// ".nnf" image, little-endian 32-bit words read unaligned:
//   0   header: version (high 16 bits, 1) and kind (low 16 bits, 4)
//   4   L, the number of layer sizes that follow
//   8   H, the number of hidden layers (L = H + 2)
//   12  L sizes: input units, each hidden layer's units, output units
//   then per layer: units, prevUnits; per unit j = 1..units: prevUnits
//       records of four floats (the first is w[j][k]), then two floats (the
//       first is stored into outputs[j])
//   end four floats: closingValue, paramB, paramA, paramC
// Weights of the constant input 0 are not stored and stay 0.
#pragma once

#include <cstddef>
#include <cstdint>

struct NeuralLayer {
    int units = 0;
    float* outputs = nullptr;   // units + 1; index 0 is the constant input
    float** weights = nullptr;  // rows 1..units, each prevUnits + 1 floats
    NeuralLayer* previous = nullptr;
    NeuralLayer* next = nullptr;

    int PreviousUnits() const { return previous != nullptr ? previous->units : 0; }
};

class NeuralNet {
public:
    static constexpr std::uint32_t kVersion = 1;
    static constexpr std::uint32_t kKind = 4;

    NeuralNet() = default;
    ~NeuralNet();
    NeuralNet(const NeuralNet&) = delete;
    NeuralNet& operator=(const NeuralNet&) = delete;

    // Frees any previous layers and reads the image. 0 when a network was
    // read; -1, with the network left empty, for another header or an image
    // whose counts and sizes do not agree with its length.
    int ReadNnf(const void* image, std::size_t size);
    // Frees old layers and makes hiddenCount + 2 zeroed layers linked in order.
    bool Build(int inputs, int outputs, int hiddenCount, const int* hiddenSizes, float a, float b, float c);
    // Evaluates from the given layer to the last: each unit of the next layer
    // is the logistic of gain times its weighted sum.
    static void EvaluateLayers(NeuralLayer* layer, float gain);

    bool IsEmpty() const { return layerCount == 0; }
    NeuralLayer* GetFirstLayer() const { return firstLayer; }
    NeuralLayer* GetLastLayer() const { return lastLayer; }
    NeuralLayer* GetLayer(int i) const { return i >= 0 && i < layerCount ? layers[i] : nullptr; }
    int GetLayerCount() const { return layerCount; }

    NeuralLayer* firstLayer = nullptr;
    NeuralLayer* lastLayer = nullptr;
    NeuralLayer** layers = nullptr;
    float paramA = 0.5f;
    float paramB = 0.05f;
    float paramC = 1.0f;
    float paramD = 0.5f;
    int hiddenCount = 0;
    int layerCount = 0;
    float closingValue = 0.0f;

private:
    static bool AllocateLayer(NeuralLayer* layer, int units, NeuralLayer* previous, NeuralLayer* next);
    void FreeLayers();
    int ReadKind4(const std::uint8_t* image, std::size_t size);
};
