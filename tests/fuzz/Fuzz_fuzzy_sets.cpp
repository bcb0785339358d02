// A fuzzy set file: each input is a ".cml" image read into a fuzzy system,
// whose every set then carries a rule (and one its complement) over two
// inputs, and every output is evaluated at inputs across and beyond the
// variables' ranges, so that no shape of the file (lone or coincident
// triangles, feet past the range, zero sigmas, huge ranges) breaks a
// decision.
#include "career/Fuzzy.h"
#include "foundation/XmlDocument.h"
#include "foundation/XmlNode.h"

#include <cstdint>
#include <vector>

namespace {

volatile float g_Sink;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> image(data, data + size);
    XmlDocument doc;
    if (!doc.Attach(image.data(), image.size())) return 0;
    FuzzySystem system(40);
    FuzzyTerm a, b;
    system.ReadFuzzySets(doc.RootNode(), "fuzz.xml");
    FuzzyOutput output(40);
    const FuzzyVariable* range = system.GetVariable(0);
    for (unsigned v = 0; v < system.GetVariableCount() && system.GetRuleCount() < 36; ++v)
        for (FuzzyNode* s = system.GetVariable(v)->m_pFirst; s != nullptr && system.GetRuleCount() < 36; s = s->m_pNext) {
            FuzzyTerm& test = *FuzzyTerm::Derive(v % 2 ? b : a, s);
            system.AddWeightedRule(*FuzzyTerm::And(test, *FuzzyTerm::Derive(b, s->AddComplement())),
                                   output.SetConsequent(range != nullptr ? range->m_pFirst : s), 0.5f);
            system.AddRule(*FuzzyTerm::Or(test, *FuzzyTerm::Derive(a, s)), output.SetConsequent(s));
        }
    FunctionNode function([](float x) { return 1000.0f * x; });
    const float probes[] = {-1e30f, -1.0f, 0.0f, 0.5f, 1.0f, 50.0f, 1e30f};
    for (int mode = 0; mode < 3; ++mode) {
        system.m_ImplicationMode = mode;
        system.m_AggregationMode = mode;
        g_Sink = g_Sink + system.Defuzzify(1.0f);
        for (float x : probes) {
            a.Set(x);
            b.Set(-x);
            float sum = system.WeightedSetOutput() + system.CentroidOverRange(1.0f, 0.0f, 100.0f);
            if (range != nullptr && range->m_pFirst != nullptr) sum += system.WeightedAverageOutput(*range->m_pFirst);
            sum += function.GetMembership(x);
            g_Sink = g_Sink + sum;
        }
    }
    return 0;
}
