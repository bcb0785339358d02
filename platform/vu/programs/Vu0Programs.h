// The VU0 programs of program set B that skin the people's soft meshes, as
// host routines. A call works on one pair record at the quadword address it
// is given (call.itops) and leaves the pair's 24 output bytes there: per
// vertex its normal (x 4096, the draw flag in bit 0 of z) then its position
// (x 16) as signed 16-bit triples. The joint matrices stand from address 0,
// four quadwords each, as many as VI01 says; a joint reference beyond them
// leaves the vertex where it is.
//   13, 14  layout 0: an 80-byte record {joints a0 a1 b0 b1, weights as
//           bytes of 255, 8 bytes unused}, then per vertex {position x, y,
//           z, 1} and {normal x, y, z, draw} as floats
//   15, 16  layout 2: a 48-byte record {four joints, position x 16 and
//           normal x 4096 as 16-bit values (draw flag in bit 0 of the
//           normal's z)} for the first vertex, the eight weights (of 65535),
//           then the second vertex like the first
// Each layout's two entries are called in turn, two pairs in flight.
//
// The cloth step:
//   4   one Verlet step of a cloth grid laid out in data memory as
//       {n, columns, rows, KAPPA} {gravity step x, y, z, strip count}
//       {spacing x, spacing y, DAMPING, strip order} {bands, 60, 10.0} at
//       0-3, the attach matrix at 8-11, the current positions from 12 and
//       the previous ones after them (a vertex is pinned when its w is the
//       integer 1; pinned positions are relative to the attach matrix).
//       It leaves the new positions over the current ones and the strip
//       (ten times each coordinate, as integers, band by band) after the
//       previous ones. The relaxation below runs three times a step.
//
// The box tests of the scene's culling:
//   11  the eight points in quadwords 10-17 moved by the world matrix whose
//       rows are in VF04-VF07 (p' = x VF04 + y VF05 + z VF06 + VF07)
//   12  the points as they stand
// against the five planes in quadwords 0-4 (unit normal, d: a point is
// outside a plane when n . p + d > 0). VI06 is 0 when all eight points lie
// outside one plane, else 1: a box that may touch the view is never culled.
//
// The particle steps, over one batch of at most 60 particles:
//   2   without a random force, 3 with one
// Quadword 0 {acceleration x, y, z, dt}, 1 {random force, 0, count (word),
// seed (word)}, 2-5 the alive bytes, 8-67 the positions (w the age), 68-127
// the velocities (w the ageing rate). Each particle: position += velocity x
// dt, velocity += acceleration x dt, and with program 3 (a f, 0, b f) with a
// and b uniform in [-1, 1) from the unit's own generator (the seed word,
// left advanced); the age grows by rate x 60 x dt (program 2) or by the rate
// (program 3).
#pragma once

#include "platform/vu/VuMemory.h"

#include <cstdint>

namespace Vu0Programs {

enum : int { kParticleIntegrate = 2, kParticleIntegrateRandom = 3, kClothStep = 4 };
enum : int { kParticleBatch = 60, kParticleConstants = 0, kParticleAlive = 2, kParticlePositions = 8, kParticleVelocities = 68 };
enum : int { kBoxWithMatrix = 11, kBoxNoMatrix = 12, kLayout0Even = 13, kLayout0Odd = 14, kLayout2Even = 15, kLayout2Odd = 16 };

// The routine of program `id` of set B, or null for a program not written.
KvoVuRoutine Routine(int id);

// The cloth step's stages, shared with the host's own cloth code.
struct ClothVertex {
    float x, y, z;
    std::uint32_t pin;  // 1: pinned
};
constexpr int kClothRelaxPasses = 3;
constexpr int kClothBandVertices = 60;
inline bool IsPinned(const ClothVertex& v) { return v.pin == 1; }
// Grid element (column x rows + row) of strip vertex d of a W x H grid
// (up one column pair, down the next).
int ClothStripElement(int d, int columns, int rows);
// Strip vertices of a W x H grid and its bands of at most 60, each after
// the first starting two before the previous one ended.
int ClothStripLength(int columns, int rows);
int ClothBandCount(int stripLength);
// One Verlet step of an unpinned vertex: the velocity times damping plus
// the gravity step, kept 0.5 above the ground.
void ClothIntegrateVertex(ClothVertex& v, const ClothVertex& previous, const float gravity[3], float damping);
// One relaxation pass over the array (rows per column): each spring from an
// unpinned vertex to its neighbours up, right, down, left moves both ends
// by kappa x half its stretch (the unpinned end alone twice as far when the
// other is pinned).
void ClothRelax(ClothVertex* v, int count, int rows, float spacingX, float spacingY, float kappa);
// A strip coordinate: v x scale truncated, held to the 32-bit range (0 for
// a value that is not a number).
std::int32_t ClothStripCoordinate(float v, float scale);
// v carried by the rows of m (p' = x m0 + y m1 + z m2 + m3).
ClothVertex ClothToWorld(const ClothVertex& v, const float m[16]);

}  // namespace Vu0Programs
