// The crowd's data, compiled XML: the document read as the animation graph
// (its choices then made for a few figures and moods), as the ethnic mix of
// a few countries, and every element of it as a crowd section (its rows,
// bands and bounds asked).
#include "foundation/XmlFile.h"
#include "foundation/XmlNode.h"
#include "render/PresentationRandom.h"
#include "stadium/crowd/CrowdAnimation.h"
#include "stadium/crowd/CrowdSections.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

const CrowdClip kFuzzLoop{&kFuzzLoop, 500.0f, true};
const CrowdClip kFuzzOnce{&kFuzzOnce, 300.0f, false};

const CrowdClip* FuzzCrowdClip(const char* name, void*) {
    return name[0] == '\0' ? nullptr : (std::strlen(name) & 1) ? &kFuzzLoop : &kFuzzOnce;
}

// The element and its descendants (the document root has no siblings).
void WalkSections(const XmlNode* element, int depth) {
    if (element == nullptr || depth >= 8) return;
    CrowdSections::Add(CrowdSections::Read(element, 1 + depth % 4, 30 + depth * 10, 12.0f));
    for (const XmlNode* c = element->FirstChild(); c != nullptr; c = c->NextSibling()) WalkSections(c, depth + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlFile file;
    if (!file.Attach(image.data(), image.size()) || file.RootNode() == nullptr) return 0;
    PresentationRandom::SetSeed(std::uint32_t(size));
    const XmlNode* root = file.RootNode();

    CrowdAnimationGraph graph;
    graph.Load(root, &FuzzCrowdClip, nullptr);
    CrowdFigurePlay figures[4];
    for (int step = 0; step < 40; ++step)
        for (int i = 0; i < 4; ++i) {
            CrowdFigurePlay& f = figures[i];
            const CrowdMood mood = CrowdMoodLevels(graph, float(step), float(step * 2 % 50), i * 2);
            if (CrowdFigureWantsNext(f)) ChooseCrowdAnimation(graph, f, (step + i) % 6, mood.exciteLevel, mood.happyLevel);
            AdvanceCrowdFigure(f);
        }

    for (const char* country : {"England", "France", "", "Here"}) {
        int counts[9] = {};
        CrowdSums::EthnicityCounts(root, country, counts);
        CrowdSums::TopUpCounts(counts);
    }
    // The root's own children also name countries.
    for (const XmlNode* c = root->FirstChild(); c != nullptr; c = c->NextSibling())
        if (const XmlNode* name = c->GetAttribute("NAME"))
            if (name->AttributeValue() != nullptr) {
                int counts[9] = {};
                CrowdSums::EthnicityCounts(root, name->AttributeValue(), counts);
            }

    WalkSections(root, 0);
    for (const CrowdSection& s : CrowdSections::All())
        CrowdSections::IsCrowdAtPosition(s.hasBounds ? s.lo : Vec4{}, 60, 40, 50);
    Vec4 p{};
    CrowdSections::RandomFlashPoint(p);
    CrowdSections::Release();
    return 0;
}
