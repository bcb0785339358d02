// The settings of a plan as the animation tool reads them: the kind, then
// pN=V a parameter, fN a presence flag, ct= the contact time (with flag
// 38), sf= and ef= the speed factors, dest=, travel=, dir=, kick=, face=
// and move= vectors (x,y,z, each with its flag), rnd= the plan's random
// number, side= the side value.
#pragma once

#include "foundation/MathUtil.h"

#include <string>

namespace MotionUnit {
class CServerSidePlan;
}

// "x,y,z" as a point.
bool ReadVector(const char* text, Vec4* out);
// Fills the plan from the settings; the label it prints. False at a
// setting it cannot read.
bool FillPlan(MotionUnit::CServerSidePlan& plan, const char* request, std::string* label);
