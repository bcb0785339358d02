// Reduces a true-colour picture of 3-byte pixels to 256 colours with a
// self-organising network (NeuQuant): 256 neurons learn the colours of a
// sample of the picture taken with a prime step, neighbours of each winner
// moving with it, then sorted by their green value for a fast nearest
// search. Kit textures use it; areas that must keep their colours (the club
// badge) get extra training through a region list.
//
// The network is one global state: only one NeuQuantizer may run at a time,
// on the main thread.
#pragma once

#include <cstdint>

// Rectangles of extra training: `rows` rows of `width` pixels from pixel
// `firstPixel` on, `skip` pixels between the end of a row and the start of
// the next (the picture's width less the region's for a rectangle).
struct NeuQuantRegion {
    int firstPixel = 0;
    int width = 0;
    int skip = 0;
    int rows = 0;
    NeuQuantRegion* next = nullptr;
};

// The sampling step in bytes for a picture of byteLength bytes: three
// pixels times the first of the primes 499, 491, 487 that does not divide
// the length (503 when all do).
int NeuQuantSampleStep(int byteLength);
// A learnt value (4 fractional bits) as a colour byte.
int NeuQuantUnbias(int value);

class NeuQuantizer {
public:
    // colours: palette entries written (256 in every use); bits is not kept.
    NeuQuantizer(int colours, int bits);

    // Trains the network on pixelCount pixels, every samplingFactor-th on
    // average (1 all, 5 in use), then the regions' pixels; then turns the
    // network into colours and builds the search index.
    void Quantize(const std::uint8_t* pixels, int pixelCount, int samplingFactor, const NeuQuantRegion* regions);
    // palette[neuron's number] = {red, green, blue, 128} for each of the
    // first `colours` neurons after sorting; the palette holds 256 entries.
    void GetPalette(std::uint8_t (*palette)[4]) const;
    // out[k] = the palette index nearest pixel k (sum of the channels'
    // differences); out may be the pixel buffer itself.
    void MapPixels(const std::uint8_t* pixels, std::uint8_t* out, int count) const;

    int m_Colours;
};
