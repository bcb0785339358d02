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

namespace Vu0Programs {

enum : int { kParticleIntegrate = 2, kParticleIntegrateRandom = 3 };
enum : int { kParticleBatch = 60, kParticleConstants = 0, kParticleAlive = 2, kParticlePositions = 8, kParticleVelocities = 68 };
enum : int { kBoxWithMatrix = 11, kBoxNoMatrix = 12, kLayout0Even = 13, kLayout0Odd = 14, kLayout2Even = 15, kLayout2Odd = 16 };

// The routine of program `id` of set B, or null for a program not written.
KvoVuRoutine Routine(int id);

}  // namespace Vu0Programs
