// Two network consoles (nettool processes) reaching each other through the
// relay server in lockstep: every record arrives, loss takes only unreliable
// ones, forged messages are reported and passed over.
#include "support/RelayProcess.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Summary {
    int id = -1, state = -1, server = -1, frames = -1, reliable = -1, unreliable = -1;
    std::string table, errors;
};

Summary Parse(const std::string& output)
{
    Summary s;
    auto at = output.rfind("nettool: id ");
    if (at == std::string::npos) return s;
    char table[64] = {}, errors[128] = {};
    std::sscanf(output.c_str() + at,
                "nettool: id %d state %d server %d table %63s frames %d reliable %d unreliable %d errors %127s", &s.id,
                &s.state, &s.server, table, &s.frames, &s.reliable, &s.unreliable, errors);
    s.table = table;
    s.errors = errors;
    return s;
}

// Waits (up to two minutes) until the relay has `count` members in: the
// first console to join serves, and a console under the sanitizers may take
// seconds to reach the relay, so a test that needs an order waits for it.
void WaitForMembers(const testsupport::RelayProcess& relay, int count)
{
    for (int wait = 0; wait < 2400; ++wait) {
        const std::string list = relay.Control("list");
        const std::size_t at = list.rfind("members ");
        if (at != std::string::npos && std::atoi(list.c_str() + at + 8) >= count) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Runs two consoles for 400 frames on the relay; their summaries by id.
void RunPair(const testsupport::RelayProcess& relay, Summary out[2])
{
    std::string net = "127.0.0.1:" + std::to_string(relay.Port());
    testsupport::ToolResult results[2];
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            results[i] = testsupport::RunTool("nettool", {"--net", net, "--mode", "0", "--broadcast", "--frames", "400",
                                                          "--disc", testsupport::DiscDir()});
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(results[i].exitCode, 0) << results[i].output;
        Summary s = Parse(results[i].output);
        ASSERT_TRUE(s.id == 1 || s.id == 2) << results[i].output;
        out[s.id - 1] = s;
    }
}

TEST(NetTool, TwoConsolesInLockstep)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    Summary s[2];
    RunPair(relay, s);
    for (const Summary& one : s) {
        EXPECT_EQ(one.frames, 400);
        EXPECT_EQ(one.reliable, 400);
        EXPECT_EQ(one.unreliable, 400);
        EXPECT_EQ(one.errors, "none");
    }
}

TEST(NetTool, LossTakesOnlyUnreliableRecords)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    EXPECT_EQ(relay.Control("loss 50"), "ok\n");
    Summary s[2];
    RunPair(relay, s);
    for (const Summary& one : s) {
        EXPECT_EQ(one.reliable, 400);
        EXPECT_GE(one.unreliable, 80);
        EXPECT_LE(one.unreliable, 320);
    }
}

TEST(NetTool, ForgedMessagesAreReportedAndPassedOver)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    for (const char* kind : {"badcrc", "short", "oversized", "badrecord"})
        EXPECT_EQ(relay.Control(std::string("hostile ") + kind + " 1 2"), "ok\n");
    Summary s[2];
    RunPair(relay, s);
    EXPECT_EQ(s[0].errors, "none");
    EXPECT_EQ(s[1].errors, "101:3,117:1");
    for (const Summary& one : s) {
        EXPECT_EQ(one.frames, 400);
        EXPECT_EQ(one.reliable, 400);
    }
}

TEST(NetTool, TwoConsolesAgreeWhoServesAndCarryTheAwayPad)
{
    // Host migration as the demo disc configures it, on a free-running relay;
    // each console ends a little after the session settled, however late the
    // other one started. Ann plays the home slot without a pad, Bob the away
    // slot with a pad holding CROSS: whichever serves plays both slots into
    // its network pads.
    testsupport::TempDir dir;
    std::string pads = dir.Write("away.pads", "pad 0 0 analog\nhold 0 0 CROSS\n");
    testsupport::RelayProcess relay({});
    ASSERT_TRUE(relay.Ready());
    std::string net = "127.0.0.1:" + std::to_string(relay.Port());
    testsupport::ToolResult results[2];
    std::thread threads[2];
    const std::vector<std::string> plays[2] = {{"--slots", "0", "--user", "Ann"},
                                               {"--slots", "4", "--user", "Bob", "--pads", pads}};
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            std::vector<std::string> args = {"--net",     net, "--consoles", "2", "--seconds", "60", "--settled",
                                             "0.5",       "--disc", testsupport::DiscDir()};
            args.insert(args.end(), plays[i].begin(), plays[i].end());
            results[i] = testsupport::RunTool("nettool", args);
        });
    for (std::thread& t : threads) t.join();
    int serving = 0;
    for (int i = 0; i < 2; ++i) {
        const testsupport::ToolResult& r = results[i];
        EXPECT_EQ(r.exitCode, 0) << r.output;
        Summary s = Parse(r.output);
        EXPECT_EQ(s.server, 1) << r.output;
        EXPECT_EQ(s.table, "1,2") << r.output;
        EXPECT_EQ(s.state, s.id == 1 ? 3 : 4) << r.output;
        EXPECT_EQ(s.errors, "none") << r.output;
        EXPECT_NE(r.output.find("NETROLE state " + std::to_string(s.state) + " server 1 table 1,2"), std::string::npos)
            << r.output;
        // Both consoles see who holds which slot.
        EXPECT_NE(r.output.find(" slots 0 leads 0 names Ann\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(" slots 4 leads 4 names Bob\n"), std::string::npos) << r.output;
        if (s.state != 3) continue;
        ++serving;
        EXPECT_NE(r.output.find("NETPADS slot 4 console " + std::to_string(i == 1 ? s.id : 3 - s.id) + " team 2"),
                  std::string::npos)
            << r.output;
        EXPECT_NE(r.output.find("buttons 0x0040\n"), std::string::npos) << r.output;
        // The other console's slot came over the network.
        int remote = i == 1 ? 0 : 4;
        auto at = r.output.find("NETPADS slot " + std::to_string(remote) + " ");
        ASSERT_NE(at, std::string::npos) << r.output;
        int pairs = 0;
        ASSERT_EQ(std::sscanf(r.output.c_str() + r.output.find("pairs", at), "pairs %d", &pairs), 1);
        EXPECT_GT(pairs, 0) << r.output;
        EXPECT_EQ(r.output.find("NETPADS refused"), std::string::npos) << r.output;
    }
    EXPECT_EQ(serving, 1);
}

TEST(Gasd, EndsByItselfAndServesOnlyTheLoopback)
{
    testsupport::TempDir dir;
    auto start = std::chrono::steady_clock::now();
    testsupport::ToolResult r = testsupport::RunTool("gasd", {"--max-seconds", "1", "--ports-file", dir.Path("p")});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(r.output.find("gasd: ending"), std::string::npos) << r.output;
    r = testsupport::RunTool("gasd", {"--bind", "0.0.0.0", "--max-seconds", "1"});
    EXPECT_NE(r.exitCode, 0) << r.output;
}

}  // namespace

namespace {

std::string ReadText(const std::string& path)
{
    std::string text;
    if (std::FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// The serving console plays the match with the home pad and the scripted
// goal; the client shows it from the snapshots and hears the score.
// A figure of matchrun's "net ..." summary line; -1 when it has none.
int NetCount(const std::string& output, const std::string& word)
{
    const auto line = output.rfind("net ");
    const auto at = line == std::string::npos ? line : output.find(" " + word + " ", line);
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + word.size() + 2);
}

// The fields after WORD of each of a log's lines with that word, in order.
std::vector<std::string> LinesOf(const std::string& log, const std::string& word)
{
    std::vector<std::string> lines;
    const std::string key = " " + word + " ";
    for (std::size_t at = 0; (at = log.find(key, at)) != std::string::npos; at += key.size()) {
        const std::size_t start = log.rfind('\n', at);
        const std::size_t line = start == std::string::npos ? 0 : start + 1;
        // The word is the line's fourth field (frame, period, clock, word).
        if (std::count(log.begin() + static_cast<long>(line), log.begin() + static_cast<long>(at), ' ') != 2) continue;
        const std::size_t end = log.find('\n', at);
        lines.push_back(log.substr(at + key.size(), end - at - key.size()));
    }
    return lines;
}

// What a client repeats of the serving console: its lines are the server's,
// in order, but for the last few the server wrote after the client stopped.
void ExpectRepeated(const std::string& serverLog, const std::string& clientLog)
{
    for (const char* word : {"NETCAMERA", "NETTAKER", "NETCUTSCENE", "NETSTATE", "NETSOUND"}) {
        SCOPED_TRACE(word);
        const std::vector<std::string> s = LinesOf(serverLog, word), c = LinesOf(clientLog, word);
        ASSERT_LE(c.size(), s.size());
        EXPECT_GE(c.size() + 3, s.size());
        EXPECT_TRUE(std::equal(c.begin(), c.end(), s.begin()));
    }
}

TEST(NetworkMatch, TwoMatchProcessesEndWithOneScoreAndOneDigest)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    // Forged messages during play: a stranger's (99) to the server, and
    // pads for slots the client does not hold and a body past its packet
    // from the client.
    for (const char* h : {"badcrc 99 1 300", "short 99 1 400", "oversized 99 1 500", "wrongslot 2 1 600",
                          "badlength 2 1 700"})
        ASSERT_EQ(relay.Control(std::string("hostile ") + h), "ok\n");
    testsupport::TempDir dir;
    const std::string net = "127.0.0.1:" + std::to_string(relay.Port());
    testsupport::ToolResult results[2];
    const char* const names[2] = {"S", "C"};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            std::vector<std::string> args = {"--disc", testsupport::DiscDir(), "--net", net, "--net-consoles", "2",
                                             "--minutes-per-half", "1", "--frames", "1200", "--hash",
                                             dir.Path(names[i]), "--log", dir.Path(std::string(names[i]) + ".log")};
            if (i == 0) {
                for (const char* a : {"--net-slots", "0", "--pads"}) args.push_back(a);
                args.push_back(testsupport::SourcePath("tests/fixtures/network/home.pads"));
                args.push_back("--kicks");
                args.push_back(testsupport::SourcePath("tests/fixtures/match/kicks.txt"));
            } else {
                for (const char* a : {"--net-slots", "4", "--pads"}) args.push_back(a);
                args.push_back(testsupport::SourcePath("tests/fixtures/network/away.pads"));
            }
            // The console with the kicks joins first: the first to join serves.
            if (i == 1) WaitForMembers(relay, 1);
            results[i] = testsupport::RunTool("matchrun", args);
        });
    for (std::thread& t : threads) t.join();
    for (const auto& r : results) ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(results[0].output.find("net serving id "), std::string::npos) << results[0].output;
    EXPECT_NE(results[1].output.find("net client id "), std::string::npos) << results[1].output;
    // The server played the client's pads.
    EXPECT_GT(NetCount(results[0].output, "inputs"), 0) << results[0].output;
    // The server refused the three strangers' messages, the two records and
    // the message cut short; the client was sent nothing forged.
    EXPECT_EQ(NetCount(results[0].output, "refused"), 6) << results[0].output;
    EXPECT_EQ(NetCount(results[1].output, "refused"), 0) << results[1].output;
    const std::string serverLog = ReadText(dir.Path("S.log"));
    EXPECT_NE(serverLog.find("NETREFUSE pads slot 31 from 2"), std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("NETREFUSE pads slot 0 from 2"), std::string::npos) << serverLog;
    for (const auto& r : results) EXPECT_NE(r.output.find("score 1-0\n"), std::string::npos) << r.output;
    // The client heard of the goal from the server's figures.
    EXPECT_NE(ReadText(dir.Path("C.log")).find("GOAL 0 received score 1-0"), std::string::npos);
    const std::string s = ReadText(dir.Path("S")), c = ReadText(dir.Path("C"));
    EXPECT_FALSE(s.empty());
    EXPECT_EQ(s, c);
    // The client's cameras, takers, cut-scenes, states and sounds are the
    // server's; the match has some of each.
    const std::string clientLog = ReadText(dir.Path("C.log"));
    ExpectRepeated(serverLog, clientLog);
    for (const char* word : {"NETCAMERA", "NETTAKER", "NETCUTSCENE", "NETSTATE", "NETSOUND"})
        EXPECT_FALSE(LinesOf(clientLog, word).empty()) << word;
}

// A penalty whose taker plays on the client: the client's meter reaches the
// server, which takes the values only from that console; the kick follows and
// both end with one score. (The only run that checks the client's own meter
// end to end: some seconds of two processes.)
TEST(NetworkMatch, TheTakersConsoleMovesThePenaltyMeter)
{
    // The away side's penalty, then the home side's: the client holds the
    // taker's slot, the server the other side's.
    for (const char* side : {"away", "home"}) {
        SCOPED_TRACE(side);
        const bool home = side[0] == 'h';
        testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
        ASSERT_TRUE(relay.Ready());
        testsupport::TempDir dir;
        const std::string net = "127.0.0.1:" + std::to_string(relay.Port());
        testsupport::ToolResult results[2];
        const char* const names[2] = {"S", "C"};
        std::thread threads[2];
        for (int i = 0; i < 2; ++i)
            threads[i] = std::thread([&, i] {
                const bool taker = i == 1;
                std::vector<std::string> args = {"--disc", testsupport::DiscDir(), "--net", net, "--net-consoles", "2",
                                                 "--start", "Penalty", "--start-team", side, "--frames", "900",
                                                 "--net-slots", taker == home ? "0" : "4",
                                                 "--log", dir.Path(std::string(names[i]) + ".log")};
                if (i == 1) {
                    args.push_back("--pads");
                    args.push_back(testsupport::SourcePath("tests/fixtures/network/penalty.pads"));
                    WaitForMembers(relay, 1);
                }
                results[i] = testsupport::RunTool("matchrun", args);
            });
        for (std::thread& t : threads) t.join();
        for (const auto& r : results) ASSERT_EQ(r.exitCode, 0) << r.output;
        const std::string serverLog = ReadText(dir.Path("S.log")), clientLog = ReadText(dir.Path("C.log"));
        const int client = NetCount(results[1].output, "id");
        const std::vector<std::string> meter = LinesOf(serverLog, "NETPENALTY");
        ASSERT_FALSE(meter.empty()) << serverLog;
        for (const std::string& line : meter) EXPECT_NE(line.find(" from " + std::to_string(client)), std::string::npos) << line;
        EXPECT_TRUE(LinesOf(serverLog, "NETREFUSE").empty());
        EXPECT_FALSE(LinesOf(serverLog, "PENALTY").empty()) << serverLog;
        // The frame of a word's first and last lines in a log.
        const auto frames = [](const std::string& log, const std::string& word) {
            std::vector<long> at;
            std::istringstream lines(log);
            for (std::string line; std::getline(lines, line);) {
                std::istringstream fields(line);
                long frame = -1;
                std::string period, clock, w;
                if (fields >> frame >> period >> clock >> w && w == word) at.push_back(frame);
            }
            return at;
        };
        // The client's SQUARE at frame 380 shoots (the taker's console would
        // otherwise time out at 10 s), and the meter is no longer sent once the
        // kick is taken: one last value goes after it.
        const std::vector<long> shots = frames(serverLog, "SHOT");
        ASSERT_FALSE(shots.empty()) << serverLog;
        EXPECT_GE(shots.front(), 380);
        EXPECT_LT(shots.front(), 430) << serverLog;
        EXPECT_LE(frames(serverLog, "NETPENALTY").back(), shots.front() + 25) << serverLog;
        EXPECT_TRUE(LinesOf(clientLog, "NETPENALTY").empty()) << clientLog;
        const auto score = [](const std::string& out) { return out.substr(out.rfind(" score ")); };
        EXPECT_EQ(score(results[0].output), score(results[1].output));
        ExpectRepeated(serverLog, clientLog);
    }
}

// Three consoles; the serving one (slot 1) is killed once the others have
// heard of the first goal. The next console of the table takes over: play
// restarts with a kick-off at the clock it showed, and the two play the match
// to its end with the score they had and one digest.
TEST(NetworkMatch, TheNextConsoleCarriesTheMatchOnWhenTheServerIsKilled)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "3"});
    ASSERT_TRUE(relay.Ready());
    testsupport::TempDir dir;
    const std::string net = "127.0.0.1:" + std::to_string(relay.Port());
    auto args = [&](const char* name, const char* slot) {
        std::vector<std::string> a = {"--disc", testsupport::DiscDir(), "--net", net, "--net-consoles", "3",
                                      "--net-slots", slot, "--minutes-per-half", "1", "--hash", dir.Path(name),
                                      "--log", dir.Path(std::string(name) + ".log")};
        return a;
    };
    // The first console joins first and serves; it is a child of its own to
    // be killed.
    std::vector<std::string> first = args("A", "1");
    for (const char* a : {"--pads", "tests/fixtures/network/home.pads", "--kicks", "tests/fixtures/match/kicks.txt"})
        first.push_back(a[0] == 't' ? testsupport::SourcePath(a) : a);
    first.insert(first.begin(), testsupport::ToolPath("matchrun"));
    const pid_t server = fork();
    if (server == 0) {
        std::vector<char*> argv;
        for (std::string& a : first) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (FILE* out = std::fopen("/dev/null", "w")) {
            dup2(fileno(out), 1);
            dup2(fileno(out), 2);
        }
        execv(argv[0], argv.data());
        _exit(127);
    }
    ASSERT_GT(server, 0);
    testsupport::ToolResult results[2];
    std::thread others[2];
    const char* const names[2] = {"B", "C"};
    // The consoles join in their order: the first serves, the second is the
    // next of the table.
    for (int i = 0; i < 2; ++i)
        others[i] = std::thread([&, i] {
            WaitForMembers(relay, i + 1);
            std::vector<std::string> a = args(names[i], i == 0 ? "0" : "4");
            if (i == 1) {
                a.push_back("--pads");
                a.push_back(testsupport::SourcePath("tests/fixtures/network/away.pads"));
            }
            results[i] = testsupport::RunTool("matchrun", a);
        });
    // The goal as the other consoles heard of it; then the server goes. A
    // busy machine under the sanitizers may take minutes to reach it.
    bool ended = false;
    for (int i = 0; i < 6000 && ReadText(dir.Path("B.log")).find("GOAL 0 received") == std::string::npos; ++i) {
        if ((ended = waitpid(server, nullptr, WNOHANG) == server)) break;  // the server ended on its own
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!ended) {
        kill(server, SIGKILL);
        waitpid(server, nullptr, 0);
    }
    for (std::thread& t : others) t.join();
    for (const auto& r : results) ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string b = ReadText(dir.Path("B.log")), c = ReadText(dir.Path("C.log"));
    EXPECT_NE(b.find("GOAL 0 received score 1-0"), std::string::npos) << b;
    // The next console of the session's table serves: which of the two that
    // is depends on the order they joined in.
    const int next = b.find("NETROLE serving") != std::string::npos ? 0 : 1;
    const std::string& serving = next == 0 ? b : c;
    EXPECT_NE(serving.find("NETROLE serving"), std::string::npos) << serving;
    EXPECT_NE(serving.find("NETLEFT slot 1"), std::string::npos) << serving;
    for (const std::string& log : {b, c}) EXPECT_NE(log.find("NETRESTART"), std::string::npos) << log;
    EXPECT_NE(results[next].output.find("net serving id "), std::string::npos) << results[next].output;
    EXPECT_NE(results[1 - next].output.find("net client id "), std::string::npos) << results[1 - next].output;
    for (const auto& r : results) EXPECT_NE(r.output.find("score 1-0\n"), std::string::npos) << r.output;
    const std::string hb = ReadText(dir.Path("B")), hc = ReadText(dir.Path("C"));
    EXPECT_FALSE(hb.empty());
    EXPECT_EQ(hb, hc);
}

}  // namespace

namespace {

// The RMS amplitude sox's stat gives a WAV; -1 when it gives none.
double SoxRms(const std::string& wav)
{
    const std::string command = "sox '" + wav + "' -n stat 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    char line[256];
    double rms = -1;
    while (std::fgets(line, sizeof line, pipe))
        if (std::sscanf(line, "RMS amplitude: %lf", &rms) == 1) break;
    pclose(pipe);
    return rms;
}

}  // namespace

// The client asks for a time-out with SELECT and later holds the talk button
// with speech on its headset: both consoles log one time-out sequence (granted,
// started at 31, the countdown, ended; the home side takes the time-out menu's
// offer of one of its own meanwhile), play resumes, both end with one score;
// the server grants the turn and plays the client's speech, and the client
// plays nothing.
TEST(NetworkMatch, ATimeOutAndATalkTravelBetweenTheConsoles)
{
    testsupport::RelayProcess relay({"--lockstep", "--members", "2"});
    ASSERT_TRUE(relay.Ready());
    testsupport::TempDir dir;
    const std::string net = "127.0.0.1:" + std::to_string(relay.Port());
    testsupport::ToolResult results[2];
    const char* const names[2] = {"S", "C"};
    std::thread threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = std::thread([&, i] {
            std::vector<std::string> args = {"--disc", testsupport::DiscDir(), "--net", net, "--net-consoles", "2",
                                             "--frames", "2700", "--log", dir.Path(std::string(names[i]) + ".log")};
            if (i == 0) {
                for (const char* a : {"--net-slots", "0", "--headset"}) args.push_back(a);
                args.push_back("-," + dir.Path("server.wav"));
                args.push_back("--pads");
                args.push_back(testsupport::SourcePath("tests/fixtures/network/home-offer.pads"));
                args.push_back("--kicks");
                args.push_back(testsupport::SourcePath("tests/fixtures/match/kicks.txt"));
            } else {
                for (const char* a : {"--net-slots", "4", "--pads"}) args.push_back(a);
                args.push_back(testsupport::SourcePath("tests/fixtures/network/away-timeout.pads"));
                args.push_back("--headset");
                args.push_back("fixtures/network/speech.wav," + dir.Path("client.wav"));
                WaitForMembers(relay, 1);
            }
            results[i] = testsupport::RunTool("matchrun", args);
        });
    for (std::thread& t : threads) t.join();
    for (const auto& r : results) ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string serverLog = ReadText(dir.Path("S.log")), clientLog = ReadText(dir.Path("C.log"));
    const std::vector<std::string> s = LinesOf(serverLog, "NETTIMEOUT"), c = LinesOf(clientLog, "NETTIMEOUT");
    ASSERT_FALSE(s.empty()) << serverLog;
    EXPECT_EQ(s, c);
    // Granted (away, a time-out), started at 31, counted down, ended: in
    // that order, after the kick-off's reset.
    std::vector<std::string>::const_iterator at = s.begin();
    for (const char* line : {"4 1 0 0", "5 1 0 31", "6 1 0 30", "6 1 0 1", "6 1 0 0", "7 1 0 0"}) {
        at = std::find(at, s.cend(), line);
        ASSERT_NE(at, s.end()) << line << "\n" << serverLog;
    }
    // The home side took the menu's offer of a time-out of its own: it runs
    // beside the away side's and ends after it.
    at = std::find(s.cbegin(), s.cend(), "5 1 0 31");
    for (const char* line : {"4 0 0 0", "5 0 0 31", "7 1 0 0", "7 0 0 0"}) {
        at = std::find(at, s.cend(), line);
        ASSERT_NE(at, s.end()) << line << "\n" << serverLog;
    }
    EXPECT_NE(serverLog.find("NETPAUSE resumed"), std::string::npos) << serverLog;
    // The time-out's menu opened on both consoles and closed on the server's
    // word.
    for (const std::string* log : {&serverLog, &clientLog})
        EXPECT_EQ(LinesOf(*log, "NETMENU"), (std::vector<std::string>{"5", "left"})) << *log;
    const auto score = [](const std::string& out) { return out.substr(out.rfind(" score ")); };
    EXPECT_EQ(score(results[0].output), score(results[1].output));
    // The client's turn, on both, and its speech on the server's headset.
    const int client = NetCount(results[1].output, "id");
    for (const std::string* log : {&serverLog, &clientLog}) {
        const std::vector<std::string> voice = LinesOf(*log, "NETVOICE");
        EXPECT_NE(std::find(voice.begin(), voice.end(), std::to_string(client)), voice.end()) << *log;
    }
    EXPECT_GE(SoxRms(dir.Path("server.wav")), 0.01);
    const double silent = SoxRms(dir.Path("client.wav"));
    EXPECT_GE(silent, 0.0);
    EXPECT_LE(silent, 0.001);
}
