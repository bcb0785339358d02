/*
 * Turns one line of text into the fields of a motion plan, so that a plan can be written as "7
 * p1=2 ct=0.3". FillPlan splits the line at spaces, takes the first word as the kind and tries
 * each later word against a chain of forms, with ReadVector for those holding three numbers. It
 * stops at the first word that fits none, leaving the earlier settings in the plan.
 */
#include "animtool/PlanText.h"

#include "anim/ServerSidePlan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool ReadVector(const char* text, Vec4* out)
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    if (std::sscanf(text, "%f,%f,%f", &x, &y, &z) != 3) return false;
    *out = Vec4{x, y, z, 1.0f};
    return true;
}

bool FillPlan(MotionUnit::CServerSidePlan& plan, const char* request, std::string* label)
{
    char buffer[256];
    // strtok_r writes into the text it splits, so it works on a copy, which holds at most 255
    // characters of the request.
    std::snprintf(buffer, sizeof buffer, "%s", request);
    char* save = nullptr;
    char* word = strtok_r(buffer, " ", &save);
    if (word == nullptr) return false;
    plan.SetParam(0, std::atoi(word));
    *label = std::string("kind ") + word;
    while ((word = strtok_r(nullptr, " ", &save)) != nullptr) {
        int id = 0, value = 0;
        Vec4 v;
        // Only p10 is reworded in the label: "5 p10=15" prints as "kind 5 variant 15", "5 p5=1" as
        // "kind 5 p5=1".
        if (std::sscanf(word, "p%d=%d", &id, &value) == 2) {
            plan.SetParam(id, value);
            *label += id == 10 ? " variant " + std::to_string(value) : std::string(" ") + word;
            continue;
        }
        *label += std::string(" ") + word;
        // "face=" also starts with f, but no digit follows, so the match fails and the word
        // reaches its own branch below.
        if (std::sscanf(word, "f%d", &id) == 1) {
            plan.SetPresent(id);
        } else if (std::strncmp(word, "ct=", 3) == 0) {
            plan.contactTime = static_cast<float>(std::atof(word + 3));
            plan.SetPresent(MotionUnit::CServerSidePlan::kPresentContactTime);
        } else if (std::strncmp(word, "sf=", 3) == 0) {
            plan.speedFactor = static_cast<float>(std::atof(word + 3));
        } else if (std::strncmp(word, "ef=", 3) == 0) {
            plan.endSpeedFactor = static_cast<float>(std::atof(word + 3));
        } else if (std::strncmp(word, "rnd=", 4) == 0) {
            plan.random = std::atoi(word + 4);
        } else if (std::strncmp(word, "side=", 5) == 0) {
            plan.sideValue = static_cast<float>(std::atof(word + 5));
            plan.SetPresent(42);
        } else if (std::strncmp(word, "dest=", 5) == 0 && ReadVector(word + 5, &v)) {
            plan.destination = v;
            plan.SetPresent(23);
        } else if (std::strncmp(word, "travel=", 7) == 0 && ReadVector(word + 7, &v)) {
            // Directions get w = 0 where points keep w = 1. Travel sets no presence flag, so a
            // caller cannot ask whether it was given.
            plan.travel = Vec4{v.x, v.y, v.z, 0.0f};
        } else if (std::strncmp(word, "dir=", 4) == 0 && ReadVector(word + 4, &v)) {
            plan.direction = Vec4{v.x, v.y, v.z, 0.0f};
            plan.SetPresent(26);
        } else if (std::strncmp(word, "kick=", 5) == 0 && ReadVector(word + 5, &v)) {
            plan.kickTarget = v;
            plan.SetPresent(27);
        } else if (std::strncmp(word, "face=", 5) == 0 && ReadVector(word + 5, &v)) {
            plan.facing = Vec4{v.x, v.y, v.z, 0.0f};
            plan.SetPresent(25);
        } else if (std::strncmp(word, "move=", 5) == 0 && ReadVector(word + 5, &v)) {
            plan.movePoint = v;
            plan.SetPresent(MotionUnit::CServerSidePlan::kPresentTargetPoint);
        } else {
            return false;
        }
    }
    return true;
}

