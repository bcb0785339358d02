// The commentator's per-line work and its start-up: the next line chosen
// from a held group of twelve lines with link sets (what each free frame of
// the commentary channel costs), and the demo disc's English bank read.
#include "BenchDisc.h"
#include "foundation/XmlFile.h"
#include "render/PresentationRandom.h"
#include "sound/commentary/CommentaryContext.h"
#include "sound/commentary/CommentaryRules.h"
#include "sound/commentary/SpeechBank.h"

#include <benchmark/benchmark.h>


// Named, not anonymous: the unity build puts this file beside others.
namespace commentary_bench {

// Group 1: twelve held lines; group 2 its alternative; four link sets of
// two lines each.
void BuildTwelve(SpeechBank& bank) {
    bank.m_pGroups = new SpeechGroup[2];
    bank.m_GroupCount = 2;
    bank.m_pGroups[0] = {0, 1, std::uint16_t(12 | (kSpeechHeld << 12))};
    bank.m_pGroups[1] = {12, 2, std::uint16_t(1 | (kSpeechHeld << 12))};
    bank.m_pLines = new SpeechLine[13];
    bank.m_LineCount = 13;
    for (int i = 0; i < 13; ++i) bank.m_pLines[i] = {16, std::uint32_t(16 * i), std::uint16_t(100 + i), 0, 0};
    bank.m_pLinkSets = new SpeechLinkSet[4];
    bank.m_LinkSetCount = 4;
    for (int s = 0; s < 4; ++s) {
        bank.m_pLinkSets[s].count = 2;
        bank.m_pLinkSets[s].members = new SpeechLine*[2]{&bank.m_pLines[3 * s], &bank.m_pLines[3 * s + 1]};
    }
}

void BM_SpeechNextLine(benchmark::State& state) {
    SpeechBank bank;
    BuildTwelve(bank);
    SpeechBank::Install(&bank);
    PresentationRandom::SetSeed(3);
    for (auto _ : state) {
        Commentary::Say(1, 2, 2);
        benchmark::DoNotOptimize(bank.Queue()->NextLine());
    }
    SpeechBank::Install(nullptr);
}
BENCHMARK(BM_SpeechNextLine);

void BM_SpeechBankLoad(benchmark::State& state) {
    if (!MountBenchDisc()) {
        state.SkipWithError("no demo disc");
        return;
    }
    XmlFile file("/sound/englishCommentary.xml");
    if (!file.RootNode()) {
        state.SkipWithError("no English bank on the disc");
        return;
    }
    for (auto _ : state) {
        SpeechBank bank;
        bank.Read(file.RootNode());
        benchmark::DoNotOptimize(bank.GetLineCount());
    }
}
BENCHMARK(BM_SpeechBankLoad)->Unit(benchmark::kMillisecond);

// A long ball kicked, through the kick's rule into the queue (group 71-75
// lines, each group held), the queue emptied as the channel would.
void BM_CommentaryEvent(benchmark::State& state) {
    SpeechBank bank;
    bank.m_pGroups = new SpeechGroup[75];
    bank.m_GroupCount = 75;
    bank.m_pLines = new SpeechLine[5];
    bank.m_LineCount = 5;
    for (int i = 0; i < 5; ++i) {
        bank.m_pGroups[70 + i] = {std::uint16_t(i), std::uint16_t(71 + i), std::uint16_t(1 | (kSpeechPlain << 12))};
        bank.m_pLines[i] = {16, std::uint32_t(16 * i), std::uint16_t(100 + i), 0, 0};
    }
    SpeechBank::Install(&bank);
    PresentationRandom::SetSeed(3);
    Commentary::SetClock([] { return 600.0f; }, [] { return 10; });
    CommentaryRules rules;
    CommentaryRecords::Kick kick;
    kick.kind = 0;  // a long pass
    kick.player = 7;
    kick.side = 0;
    kick.start = Vec4{-0.8f, 0.0f, 0.1f, 1.0f};
    for (auto _ : state) {
        rules.HandleKick(kick);
        benchmark::DoNotOptimize(bank.Queue()->NextLine());
    }
    Commentary::SetClock(nullptr, nullptr);
    SpeechBank::Install(nullptr);
}
BENCHMARK(BM_CommentaryEvent);

}  // namespace commentary_bench
