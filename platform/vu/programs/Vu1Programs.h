// The VU1 programs of program set A as host routines, and the contract the
// chains that feed them and the programs themselves keep. The render nodes,
// the people and the stadium programs all follow it.
//
// Data memory (quadword addresses; TOPS+n relative to the batch's buffer):
//   0           0x8000 (the drawing centre), written at start-up
//   1-4         M: object to world            } the transform block, by
//   5-8         M x V1: object to 12.4 screen } each node's Draw
//   9-12        M x V2: object to clip        }
//   13          fog {x, y, z, d}: F = clamp((d - w) x, y, z) with w the
//               vertex's distance ahead (V1's w); {255, 255, 255, 2^24}
//               is no fog
//   14          program 1's jump address (word 0); two-pass programs'
//               addresses
//   15          the layer window's scale {sx, sy, 1, 1}
//   16-19       the layer window matrix (clip to window), transposed
//   20-23       the guard window (4095.9375 pixels square), transposed
//   24          screen offset {x, y, 1, 0} (integers) added to X and Y
//   25-26       the draw list's GIF packet template
//   27          untextured chains: their GIF tag template
//   27-30       lit programs: the light-vector matrix (columns are the
//               light vectors, so n x L gives the four n . L)
//   31-34       lit programs: the light colours, row i the colour of light i
//               (1.0 is full light)
//   35          lit programs: the ambient colour (128 is full light)
//   28          the crowd's word: program 49 moves the second of each
//               doubled vertex by it (x, y, z as floats)
//   50-290, 291-531  the double buffer (BASE 50, OFFSET 241)
//
// A batch: TOPS+0 the GIF tag (NLOOP vertices, NREG streams); vertex i's
// stream s at TOPS+1+i*CL+s (CL 3 textured, 2 untextured, 6 doubled); the
// bounding sphere {centre, radius with bit 0 "never cull"} at TOPS+1+n*S
// (1+2n*S doubled). Streams, in order: textured: ST V2-16 (4.12), colour
// V4-8 unsigned (lit: normal V3-8, each component / 127), position V3-16;
// untextured: colour, position. The draw flag is bit 0 of the colour
// stream's (lit: the normal's) third byte: clear, the vertex is sent as
// XYZF3 and closes no triangle (the repeated vertices of a split strip).
// Each program turns the vertices in place into ST (s/w, t/w, 1/w), RGBAQ
// and XYZF2 (X, Y 12.4, Z 24-bit, F the fog) and kicks the batch.
//
// The people's hard-skinned programs run in their own layout (BASE 0x15C,
// OFFSET 0xA7: batches of up to 55 vertices; 0x156 for the shadows) and
// find their joints' matrices (4 quadwords each, the skeleton's root left
// out) from 36 (ordinary) or 30 (shadow), as many as ITOP said at the
// set-up. Set-up 26 with batch program 27: vertex streams ST V2-16, normal
// V3-8, position V4-32 (floats in the joint's space, w the joint), moved by
// the joint and lit as program 12 lights. Set-up 35 with batch program 36:
// positions alone (w the joint, plus 256 for a vertex that closes no
// triangle) moved by the joint and sent through the shadow matrices that
// stand at 5-12 as XYZF2; the shadow colour is set before. Set-up 29 with
// batch program 28, in the renderer's layout: the soft-skinned vertices as
// VU0 left them, {ST V2-16, normal V3-16 (x 4096, the draw flag in bit 0 of
// z), position V3-16 (x 16)}, lit as program 12 lights.
//
// The key-frame blend (BASE 0x28, OFFSET 0x1E0): set-up 44 copies the fog
// quadword uploaded to 145 into 13; batch program 45 takes a batch whose
// GIF tag is at TOPS+0, the first frame's vertices {ST V2-16, colour V4-8
// unsigned, position V3-16} from TOPS+1 and the second frame's from
// TOPS+161, and draws position (1 - w) x first + w x second with
// {1 - w, w} from 36 (35 holds {0, 0, 127, 0}, the colour scale, unused
// here), ST and colour from the first.
//
// The two-pass drawing (buffers of OFFSET 193 from BASE 50, batches of
// {ST V2-16, colour V4-8 unsigned, position V3-16}): the draw puts M x V3
// (object to camera) at 27-30, the first pass's GS state (a GIF packet) from
// 436 to E1 and the second's from 629 to E2, {E1, E2} in 31, the second
// pass's batch program's address in 32 and {first set-up, first batch
// program} in 14; the chain starts 1 (the first set-up), then 0 and 2, and
// continues 2 (MSCNT) on each batch. Program 2 draws the batch with the
// first state by the first batch program, then from the same input with
// the second state (which ends with the second pass's PRIM, the tag's PRE
// cleared) by the second. 13 is the first set-up, 14 the first
// pass (as 9); 15, 16 and 17 second passes that make their own ST: the
// view-space normal (15), a sphere map of the reflected view ray (16), the
// world x and z over 512 units (17), the normal taken as the direction
// from the object's upright axis.
//
// Programs: 0 and 3 start-up (nothing to do), 1 runs the program whose
// address is in quadword 14; batch programs (set-up programs do nothing):
//   5  untextured, scissor          7  textured, back-face culling
//   9  textured, scissor            10 textured, scissor, sphere culling
//   12 lit textured                 49 program 9 over doubled vertices
//   26/27 hard-skinned, 35/36 hard-skinned shadows, 29/28 soft-skinned (above)
// Scissor drops a triangle wholly outside one side of the guard window or
// with a vertex behind the near plane (clip z < -w); back-face culling drops
// a triangle that turns clockwise on screen (the strip's alternate triangles
// counted the other way round); sphere culling skips the batch whose sphere
// lies wholly outside the clip window, unless the sphere never culls.
// Program 42, the menus' 2D vector fan (resident). Its batch at TOPS:
//   +0  the 2 x 2 matrix {a, b, c, d} (floats, already in 12.4 units per
//       shape unit): X = ox + a x + c y, Y = oy + b x + d y
//   +1  {ox, oy, depth, flags} (floats, flags an integer: bit 0 one colour
//       per vertex, else the one colour for all)
//   +2  the triangle-fan GIF tag template (PACKED, PRE and PRIM set, NREG 2:
//       RGBAQ, XYZ2); NLOOP is filled in
//   +3  the vertex count n (word 0), at most kMaxFanVertices
//   +4  the n points {x, y, -, -} (V4-32 floats)
//   then the colours {r, g, b, a} (V4-32 integers): n of them, or one
// It writes the tag and n RGBAQ / XYZ2 pairs (12.4, Z 24-bit) from +2 and
// kicks the fan.
//
// Program 40 draws particles, a batch at TOPS: +0 {count (at most 60), type
// (0 streaks, else sprites), the shader's PRIM bits, flags (bit 0: drop
// particles below the plane)}, +1 start colour, +2 end - start colour (0 to
// 255, alpha 128 opaque), +3 {start radius, end - start radius, streak
// seconds, 0}, +4 the plane {n, d}, +5 and +6 the camera's right and up
// directions, then per particle {position, age}, {velocity, 0} and the
// frame's {u0, v0, u1, v1}. A sprite faces the camera with the radius at its
// age; a streak runs from the position back along the velocity. The batch
// reads the world-to-screen matrix at 5-8 and the screen offset at 24.
// Program 41 draws glow sprites from the same layout (type 1, the glow's
// colour and radius in place of the particles').
//
// Programs 24/25, the layered grass. The draw uploads to 36-38 {x, y, z
// offset per layer, layer count (integer)}, {camera position, 1}, {1e7,
// 1.0, alpha / 1e7, alpha (integer)} and the transform, then starts 24;
// each batch of its chain (STCYCL 1,3) continues it (MSCNT): TOPS+0 the GIF
// tag (NLOOP vertices, the pass's PRIM bits), vertex i's pattern ST V2-16
// (8.8: the pattern repeats every 1.0), colour V4-8 unsigned and position
// V3-16 at TOPS+1+3i, the batch's lowest corner at TOPS+1+3n. The program
// draws the strip once per layer k, moved by k x the offsets, with the
// colour's alpha (the draw flag in bit 0 of blue, as for program 9). 25 is
// the same batch program entered by MSCAL.
#pragma once

#include "platform/vu/VuMemory.h"

#include <cstddef>

namespace Vu1Programs {

enum : int {
    kAddrTransform = 1,
    kAddrObjectToScreen = 5,
    kAddrObjectToClip = 9,
    kAddrFog = 13,
    kAddrJump = 14,
    kAddrLayerScale = 15,
    kAddrLayerWindow = 16,
    kAddrGuardWindow = 20,
    kAddrScreenOffset = 24,
    kAddrGifTemplate = 27,
    kAddrLightVectors = 27,
    kAddrCrowdOffset = 28,
    kAddrLightColours = 31,
    kAddrAmbient = 35,
    kBufferBase = 50,
    kBufferSize = 241,
    kAddrShadowJoints = 30,
    kAddrHardJoints = 36,
    kHardBufferBase = 0x15C,
    kShadowBufferBase = 0x156,
    kHardBufferSize = 0xA7,
    kFanProgram = 42,
    kMaxFanVertices = 118,
    kAddrMorphWeights = 36,
    kAddrMorphColour = 35,
    kAddrMorphFog = 145,
    kMorphBufferBase = 0x28,
    kMorphBufferOffset = 0x208 - 0x28,
    kMorphSecondFrame = 161,
    kParticleProgram = 40,
    kGlowProgram = 41,
    kParticleHeader = 8,
    kParticleBatchMax = 60,
    kGrassLayersProgram = 24,
    kGrassBatchProgram = 25,
    kAddrGrassLayers = 36,
    kGrassBatchMax = 79,
    kGrassMaxLayers = 8,
    kTwoPassProgram = 2,
    kAddrTwoPassView = 27,
    kAddrTwoPassParams = 31,
    kTwoPassBufferSize = 193,
    kTwoPassFirstState = 436,
    kTwoPassSecondState = 629,
};

// The routine of program `id` of set A, or null for a program not written.
KvoVuRoutine Routine(int id);

// Where the batch programs send their GIF packets: the GS (PATH1) unless
// a measurement wants the work without the drawing; null restores it.
using KickSink = void (*)(const void* packet, std::size_t qwc);
void SetKickSink(KickSink sink);

}  // namespace Vu1Programs
