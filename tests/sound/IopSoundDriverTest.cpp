// The sound driver's client: the batch and its turns, the flush with its
// status request and busy channel, the reply decoder's voice states, the
// opcode operations' checks, and the whole path through the driver, down to
// the demo's sound measured with sox.
#include "platform/iop/sound/SdRemote.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/sif/Sif.h"
#include "sound/IopSoundDriver.h"
#include "support/DebugCapture.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Stores v low byte first by shifting, so the result does not depend on the host's byte order:
// 0x12345678 becomes 78 56 34 12.
void Put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Each test gets a new client, but the driver behind it is reached through free functions and is
// not owned by the fixture. SetUp therefore registers it, loads it by name and resets it before
// the client is made and bound, so that a test does not start on the state an earlier one left in
// the driver.
class IopSoundDriverTest : public ::testing::Test {
protected:
    void SetUp() override {
        IopSoundDriverRegister();
        ASSERT_GE(kvoSifLoadModule("SDRDRV.IRX", 0, nullptr), 0);
        IopSoundDriverReset();
        m_Driver = std::make_unique<IopSoundDriver>();
        ASSERT_EQ(m_Driver->Bind(), 0);
    }
    // Ends a busy hold the test has not used up. The client still exists here, because the
    // fixture's members are destroyed after TearDown.
    void TearDown() override { kvoSifHoldBusy(&m_Driver->Client(), 0); }

    // Copies words out of the batch without looking at the write index, so a test can also read
    // what a flush has just sent. Word 0 holds the number of commands; the first command has its
    // opcode in word 1, its argument count in word 2 and its arguments from word 3.
    std::vector<std::uint16_t> Batch(int from, int count) const {
        return {m_Driver->GetBatch() + from, m_Driver->GetBatch() + from + count};
    }
    // A reply of the given voice records (voice numbers) and serial.
    void Reply(const std::vector<int>& voices, std::uint32_t serial) {
        std::uint8_t* r = m_Driver->ReplyBuffer();
        std::memset(r, 0, IopSoundDriver::kReplyBytes);
        Put32(r, std::uint32_t(voices.size()));
        for (std::size_t k = 0; k < voices.size(); ++k) {
            // Records are 28 bytes long and start behind the 4-byte count: voices {1, 4, 7} take
            // offsets 4, 32 and 60, and the serial follows at 88.
            std::uint8_t* e = r + 4 + 28 * k;
            // The voice number is stored shifted up four bits over two bytes: voice 7 gives 0x70
            // and 0x00, voice 20 would give 0x40 and 0x01.
            e[0] = static_cast<std::uint8_t>(voices[k] << 4);
            e[1] = static_cast<std::uint8_t>(voices[k] >> 4);
            e[12] = 1;
        }
        Put32(r + 4 + 28 * voices.size(), serial);
        m_Driver->DecodeReply();
    }
    // Brings the write index to the given word with commands of at most 102 words, the last one
    // cut to the room left. A command takes at least two words, opcode and count, so a gap of one
    // word cannot be filled exactly; callers pass 0 or at least 2 on an empty batch.
    void Fill(int words) {
        // Commands of opcode 50 (the driver skips them) up to the index.
        while (m_Driver->GetWriteIndex() < words) {
            m_Driver->BeginCommand(50);
            const int args = std::min(100, words - m_Driver->GetWriteIndex() - 2);
            for (int i = 0; i < args; ++i) m_Driver->AddArgument(i);
            m_Driver->EndCommand();
        }
    }

    std::unique_ptr<IopSoundDriver> m_Driver;
};

// A string takes (length + 2) / 2 words, which leaves room for a terminating zero: "a" gives 3 / 2
// = 1 word with a zero high byte, while "ab" gives 2 words, the second one zero.
TEST_F(IopSoundDriverTest, StringsTakeLengthPlusTwoHalvedWordsLowByteFirst) {
    struct Case {
        const char* text;
        std::vector<std::uint16_t> words;
    } cases[] = {{"", {0}},
                 {"a", {'a'}},
                 {"ab", {'a' | 'b' << 8, 0}},
                 {"abc", {'a' | 'b' << 8, 'c'}}};
    for (const Case& c : cases) {
        const int at = m_Driver->GetWriteIndex();
        m_Driver->BeginCommand(31);
        m_Driver->AddString(c.text);
        m_Driver->EndCommand();
        // The write index names the last word written, so the new command's opcode is at + 1, its
        // argument count at + 2 and its text from at + 3.
        EXPECT_EQ(Batch(at + 2, 1)[0], c.words.size()) << c.text;
        EXPECT_EQ(Batch(at + 3, int(c.words.size())), c.words) << c.text;
    }
    m_Driver->BeginCommand(13);
    m_Driver->AddArgument32(0x12345678);
    m_Driver->EndCommand();
    // A 32-bit argument goes high half first, unlike the characters of a string, which go low byte
    // first.
    EXPECT_EQ(Batch(m_Driver->GetWriteIndex() - 1, 2), (std::vector<std::uint16_t>{0x1234, 0x5678}));
}

// The cases sit on both sides of the limit. From word 2, a command of 1018 arguments ends at 2 + 2
// + 1018 = 1022 and stays in the batch; with 1019 it would end at 1023, so the filled words are
// sent and the command starts the next batch.
TEST_F(IopSoundDriverTest, ACommandThatWouldPassWord1023SendsTheBatchFirst) {
    struct Case {
        int filled, arguments;
        bool sentFirst;
    } cases[] = {{0, 1020, false}, {2, 1018, false}, {2, 1019, true}, {900, 120, false}, {900, 121, true}};
    for (const Case& c : cases) {
        // Empties the batch the case before has left, so that Fill counts from word 0.
        m_Driver->Flush(IopSoundDriver::kWait);
        Fill(c.filled);
        ASSERT_EQ(m_Driver->GetWriteIndex(), c.filled);
        const int before = m_Driver->GetCommandCount();
        m_Driver->BeginCommand(50);
        for (int i = 0; i < c.arguments; ++i) m_Driver->AddArgument(i);
        m_Driver->EndCommand();
        // When the batch went first, the command stands alone: its arguments plus two header
        // words, and a command count of 1.
        const int expected = c.sentFirst ? c.arguments + 2 : c.filled + c.arguments + 2;
        EXPECT_EQ(m_Driver->GetWriteIndex(), expected) << c.filled << "+" << c.arguments;
        EXPECT_EQ(m_Driver->GetCommandCount(), c.sentFirst ? 1 : before + 1);
        EXPECT_LE(m_Driver->GetWriteIndex(), IopSoundDriver::kLastBatchWord);
    }
    // A command cannot hold more than an empty batch does.
    m_Driver->Flush(IopSoundDriver::kWait);
    m_Driver->BeginCommand(50);
    // Arguments past kMaxArguments are left out, and the command still closes with the ones that
    // fitted.
    for (int i = 0; i < 1100; ++i) m_Driver->AddArgument(i);
    m_Driver->EndCommand();
    EXPECT_EQ(m_Driver->GetWriteIndex(), IopSoundDriver::kMaxArguments + 2);
}

TEST_F(IopSoundDriverTest, AFlushAddsOneStatusRequestUnlessTheBatchHasOne) {
    m_Driver->StartDriver();
    // StartDriver takes two words and the added status request four, so the flush returns 6, the
    // index of the last word sent. The request's first argument is 0xFFFF when the flush adds it
    // by itself.
    EXPECT_EQ(m_Driver->Flush(IopSoundDriver::kWait), 6);
    EXPECT_EQ(Batch(0, 7), (std::vector<std::uint16_t>{2, 7, 0, 9, 2, 0xFFFF, 0}));
    // The caller's own request carries 0x55 and counts as the batch's status request, so the flush
    // sends four words and not eight.
    m_Driver->RequestStatus(0x55);
    EXPECT_EQ(m_Driver->Flush(IopSoundDriver::kWait), 4);
    EXPECT_EQ(Batch(0, 5), (std::vector<std::uint16_t>{1, 9, 2, 0x55, 0}));
    // The mark goes with the batch it belonged to, so the next batch can get a status request of
    // its own.
    EXPECT_FALSE(m_Driver->IsStatusQueued());
}

TEST_F(IopSoundDriverTest, TheReplyDecoderMovesVoiceStates) {
    using V = IopSoundDriver;
    // A stale serial changes nothing.
    m_Driver->VoiceRecord(5).state = V::kSounding;
    // An empty reply with a new serial would free voice 5, so its unchanged state shows that the
    // serial is compared before the records are used.
    Reply({}, m_Driver->GetSerial());
    EXPECT_EQ(m_Driver->GetVoice(5).state, V::kSounding);
    // Voices: 1 sounding reported, 2 sounding absent, 3 stop queued absent,
    // 4 stop queued reported, 6 start queued absent, 7 free reported.
    m_Driver->VoiceRecord(1).state = V::kSounding;
    m_Driver->VoiceRecord(2).state = V::kSounding;
    m_Driver->VoiceRecord(3).state = V::kStopQueued;
    m_Driver->VoiceRecord(4).state = V::kStopQueued;
    m_Driver->VoiceRecord(6).state = V::kStartQueued;
    m_Driver->VoiceRecord(8).link = V::kFixedLink;
    m_Driver->VoiceRecord(9).link = 3;
    Reply({1, 4, 7}, m_Driver->GetSerial() + 1);
    // Indexed by voice. A report turns a free voice to sounding but leaves a queued stop waiting;
    // absence frees a sounding or stopping voice but not one whose start is still queued. Voice 5,
    // sounding since the stale reply, is freed by this one.
    const std::uint8_t want[] = {0, V::kSounding, V::kFree, V::kFree, V::kStopQueued, V::kFree, V::kStartQueued, V::kSounding};
    for (int v = 0; v < 8; ++v) EXPECT_EQ(m_Driver->GetVoice(v).state, want[v]) << v;
    EXPECT_EQ(m_Driver->GetVoice(8).link, V::kFixedLink);
    EXPECT_EQ(m_Driver->GetVoice(9).link, V::kNoLink);
    // A record count that leaves no room for the status block is not taken.
    const std::uint32_t serial = m_Driver->GetSerial();
    // Just the count is changed. 70 records would put the serial at 4 + 28 * 70 = 1964, and a
    // refused reply must leave the client's serial as it was.
    Put32(m_Driver->ReplyBuffer(), 70);
    m_Driver->DecodeReply();
    EXPECT_EQ(m_Driver->GetSerial(), serial);
}

TEST_F(IopSoundDriverTest, OpcodeOperationsRefuseVoicesOutOfRange) {
    using V = IopSoundDriver;
    // Before the stream-voice count is sent every start fails.
    EXPECT_EQ(m_Driver->Start(1, 0, 0, 100, 100, 4096, 1, 0, 0), V::kBadVoice);
    EXPECT_EQ(m_Driver->SetStreamVoiceCount(48), V::kBadVoice);
    // Makes voices 0 to 8 the stream voices, the range that Start searches for kAnyStreamVoice.
    m_Driver->SetStreamVoiceCount(9);
    for (int v = 0; v < 9; ++v) m_Driver->VoiceRecord(v).state = v % 2 ? V::kSounding : V::kStartQueued;
    EXPECT_EQ(m_Driver->Start(1, 10, V::kAnyStreamVoice, 100, 100, 4096, 1, 0, 0), V::kBadVoice);
    // A voice with its stop queued can be taken again: Start picks 6 although 7 is free, and voice
    // 10 is linked to it.
    m_Driver->VoiceRecord(6).state = V::kStopQueued;
    m_Driver->VoiceRecord(7).state = V::kFree;
    EXPECT_EQ(m_Driver->Start(1, 10, V::kAnyStreamVoice, 100, 100, 4096, 1, 0, 0), 6);
    EXPECT_EQ(m_Driver->GetVoice(6).state, V::kStartQueued);
    EXPECT_EQ(m_Driver->GetVoice(10).link, 6);
    EXPECT_EQ(m_Driver->GetVoice(10).keyState, 3);
    // The first call has a bad voice with a valid stream voice, the second a valid voice with
    // stream voice 9, one past the nine.
    EXPECT_EQ(m_Driver->Start(1, 48, 7, 100, 100, 4096, 1, 0, 0), V::kBadVoice);
    EXPECT_EQ(m_Driver->Start(1, 0, 9, 100, 100, 4096, 1, 0, 0), V::kBadVoice);
    // The refusals below must come before a command is opened, or the write index would move.
    const int at = m_Driver->GetWriteIndex();
    for (int bad : {48, 200})
        EXPECT_EQ(m_Driver->PlaySample(1, bad, 1, 1, 1, 0, 0), V::kBadVoice);
    EXPECT_EQ(m_Driver->SetLevels(48, 1, 1), V::kBadVoice);
    EXPECT_EQ(m_Driver->SetPitch(-1, 1), V::kBadVoice);
    EXPECT_EQ(m_Driver->ReleaseVoice(48), V::kBadVoice);
    EXPECT_EQ(m_Driver->StopVoice(48), V::kBadVoice);
    EXPECT_EQ(m_Driver->GetWriteIndex(), at);  // nothing queued
}

TEST_F(IopSoundDriverTest, PanGroupsAtUnityLeaveLevelsAsTheyAre) {
    for (int group : {0, 1, 4})
        for (int level : {0, 1, 16383, 16384, 32767}) {
            EXPECT_EQ(m_Driver->GroupLevel(group, level, false), level);
            EXPECT_EQ(m_Driver->GroupLevel(group, level, true), level);
        }
    // The group comes from the voice argument's high half.
    m_Driver->PlaySample(3, 2 << 16 | 12, 20000, 300, 4096, 0, 0);
    EXPECT_EQ(m_Driver->GetVoice(12).panGroup, 2);
    EXPECT_EQ(m_Driver->GetVoice(12).left, 20000);
    EXPECT_EQ(m_Driver->GetVoice(12).keyState, 3);
}

TEST_F(IopSoundDriverTest, ABusyChannelKeepsTheBatchAndABusyRetryDropsTheCommandWhole) {
    KvoSifClient& client = m_Driver->Client();
    m_Driver->StartDriver();
    // Holds the channel for as many attempts as one kNoWait flush makes, so the first flush fails
    // and the second gets through.
    kvoSifHoldBusy(&client, IopSoundDriver::kFlushAttempts);
    EXPECT_EQ(m_Driver->Flush(IopSoundDriver::kNoWait), -1);
    // The index is 2 and not 6: a failed flush leaves no status request behind in the kept batch.
    EXPECT_EQ(m_Driver->GetWriteIndex(), 2);  // kept for a later flush
    EXPECT_EQ(m_Driver->Flush(IopSoundDriver::kNoWait), 6);  // with its status request

    // The batch is full: the command that must send it first stays open
    // when the channel is busy, and goes whole with the next attempt.
    Fill(1000);
    kvoSifHoldBusy(&client, IopSoundDriver::kFlushAttempts);
    m_Driver->BeginCommand(86);
    // 1000 filled words and 32 more do not fit, so EndCommand has to send the batch first. It
    // meets the busy channel and returns 1 with command 86 still open.
    for (int i = 0; i < 30; ++i) m_Driver->AddArgument(i);
    EXPECT_EQ(m_Driver->EndCommand(), 1);
    EXPECT_TRUE(m_Driver->HasFailed());
    EXPECT_EQ(m_Driver->GetOpenOpcode(), 86);
    m_Driver->AddArgument(99);  // ignored while failed
    // Opening the next command first retries the waiting one: the filled batch is sent, and 86
    // becomes the first command of the new batch.
    m_Driver->BeginCommand(87);
    EXPECT_FALSE(m_Driver->HasFailed());
    EXPECT_EQ(Batch(1, 2), (std::vector<std::uint16_t>{86, 30}));
    // Argument i stands in word 3 + i, so word 32 holds the last one, 29; the count of 30 shows
    // that 99 was not added.
    EXPECT_EQ(Batch(32, 1)[0], 29);
    m_Driver->EndCommand();

    // Busy on the retry too: the waiting command is dropped whole, said
    // once; the next command keeps its arguments.
    m_Driver->Flush(IopSoundDriver::kWait);
    Fill(1000);
    testsupport::DebugCapture capture;
    // Two rounds with two failing sends each, one in EndCommand and one in the BeginCommand after
    // it, use up four times the attempts of a flush.
    kvoSifHoldBusy(&client, 4 * IopSoundDriver::kFlushAttempts);
    for (int drop = 1; drop <= 2; ++drop) {
        m_Driver->BeginCommand(86);
        for (int i = 0; i < 30; ++i) m_Driver->AddArgument(i);
        EXPECT_EQ(m_Driver->EndCommand(), 1);
        // The first round leaves this command open. The next BeginCommand closes it without
        // arguments, which is the "41, 0" found in the batch below.
        m_Driver->BeginCommand(41);
        EXPECT_EQ(m_Driver->GetDroppedCommands(), drop);
        EXPECT_FALSE(m_Driver->HasFailed());
    }
    for (int i = 0; i < 5; ++i) m_Driver->AddArgument(7);
    m_Driver->EndCommand();  // it fits behind the filled batch, whole
    EXPECT_EQ(Batch(1001, 9), (std::vector<std::uint16_t>{41, 0, 41, 5, 7, 7, 7, 7, 7}));
    EXPECT_NE(capture.text.find("dropped"), std::string::npos);
    // First and last find agree, so two drops gave one message.
    EXPECT_EQ(capture.text.find("dropped"), capture.text.rfind("dropped"));
}

TEST_F(IopSoundDriverTest, TheDriverAnswersBeforeTheFlushReturns) {
    using V = IopSoundDriver;
    m_Driver->StartDriver();
    m_Driver->SetStreamVoiceCount(9);
    m_Driver->PlaceStreamBuffer(0, 20496, 55040);
    m_Driver->SetSampleArea(515856);
    EXPECT_EQ(m_Driver->GetSampleArea(), 515856u);
    // The file does not exist; the answer is a size of 0, with the pack's number in the low field.
    m_Driver->LoadPack(4, "NOSUCH.MPK");
    m_Driver->Flush(V::kWait);
    EXPECT_EQ(m_Driver->GetPackLoad().size, 0u);
    EXPECT_EQ(m_Driver->GetPackLoad().low, 4);

    // A resident sample: 28 samples, one block, its end flag set.
    std::uint8_t block[16] = {0x00, 0x01};
    std::memcpy(kvoSdMemory() + 515856, block, sizeof block);
    m_Driver->DefineSample(300, 515856);
    m_Driver->PlaySample(300, 20, 1000, 1000, 4096, 0, 0);
    m_Driver->Flush(V::kNoWait);
    EXPECT_EQ(m_Driver->GetVoice(20).state, V::kSounding);
    EXPECT_EQ(m_Driver->GetVoice(20).streamFlag, 0);
    // The driver plays the short sample to its end in this step, but the client learns of it from
    // the reply to the next flush.
    IopSoundDriverStep();
    m_Driver->Flush(V::kNoWait);
    EXPECT_EQ(m_Driver->GetVoice(20).state, V::kFree);

    // A slice on a stream voice has the stream flag; a stop frees it.
    std::vector<std::uint8_t> pack(16 * 4000);
    ASSERT_TRUE(IopSoundDriverStorePack(8, pack.data(), std::uint32_t(pack.size())));
    m_Driver->NamePackSlice(8, 0, std::uint32_t(pack.size()));
    EXPECT_EQ(m_Driver->Start(8, 0, V::kAnyStreamVoice, 1000, 1000, 4096, 0, 0, 0), 0);
    m_Driver->Flush(V::kNoWait);
    EXPECT_EQ(m_Driver->GetVoice(0).state, V::kSounding);
    EXPECT_EQ(m_Driver->GetVoice(0).streamFlag, 1);
    // No step runs between start and stop, so it is the stop that frees the voice.
    m_Driver->StopVoice(0);
    m_Driver->Flush(V::kNoWait);
    EXPECT_EQ(m_Driver->GetVoice(0).state, V::kFree);

    // The challenge code.
    m_Driver->ResetCode();
    // The value is added and the sum then multiplied: (0 + 250) * 4 = 1000.
    m_Driver->AddToCode(250, 4);
    m_Driver->RequestCode();
    m_Driver->Flush(V::kNoWait);
    EXPECT_TRUE(m_Driver->IsCodeReady());
    EXPECT_EQ(m_Driver->GetCode(), 1000u);
}

// ------------------------------------------------------------- the demo
std::string Sox(const std::string& args) {
    std::string out;
    // sox writes its "stat" figures to the error stream, so that is joined to the pipe. It also
    // brings the shell's message when sox cannot be run, which Stat then puts into its failure
    // text.
    if (std::FILE* p = ::popen(("sox " + args + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    return out;
}

// A figure of sox's "stat" over a part of one side.
double Stat(const std::string& wav, double from, double length, int side, const char* figure) {
    // The remix keeps one side, 1 for left and 2 for right, and -n discards the sound, so just the
    // figures come back.
    const std::string out = Sox(wav + " -n trim " + std::to_string(from) + " " + std::to_string(length) + " remix " +
                                std::to_string(side) + " stat");
    const std::size_t at = out.find(figure);
    if (at == std::string::npos) {
        ADD_FAILURE() << "sox: " << out;
        return -1;
    }
    // Reads the number behind the first colon after the name; atof skips the blanks and stops at
    // the line's end. The name must have sox's own spacing, or it is not found.
    return std::atof(out.c_str() + out.find(':', at) + 1);
}

TEST(SoundDemoTest, TheDemoIsTheSameEveryRunAndMeasuresAsPlayed) {
    testsupport::TempDir dir;
    const std::string a = dir.Path("a.wav"), b = dir.Path("b.wav");
    ASSERT_TRUE(testsupport::RunToolOk("soundtool", {"demo", a}));
    ASSERT_TRUE(testsupport::RunToolOk("soundtool", {"demo", b}));
    EXPECT_EQ(testsupport::ReadFile(a), testsupport::ReadFile(b));
    // 44 bytes of header and 275 blanks of 960 stereo frames, four bytes a frame; at 48000 frames
    // a second that is 275 * 960 / 48000 = 5.5 seconds.
    EXPECT_EQ(testsupport::ReadFile(a).size(), 44u + 275u * 3840u);  // 5.5 s
    // The first second plays on the left and the next on the right. The windows leave out 0.02
    // seconds at both ends, so that the changeover does not count.
    EXPECT_GE(Stat(a, 0.02, 0.96, 1, "RMS     amplitude"), 0.2);
    EXPECT_LE(Stat(a, 0.02, 0.96, 2, "RMS     amplitude"), 0.001);
    EXPECT_LE(Stat(a, 1.02, 0.96, 1, "RMS     amplitude"), 0.001);
    EXPECT_GE(Stat(a, 1.02, 0.96, 2, "RMS     amplitude"), 0.2);
    EXPECT_NEAR(Stat(a, 0.1, 0.8, 1, "Rough   frequency"), 1000, 30);
    EXPECT_NEAR(Stat(a, 2.1, 1.8, 1, "Rough   frequency"), 500, 15);  // an octave down
    EXPECT_LT(Stat(a, 4.0, 1.0, 1, "Maximum amplitude"), 0.99);       // 48 voices, no clipping
    EXPECT_GT(Stat(a, 4.0, 1.0, 1, "RMS     amplitude"), 0.02);
    EXPECT_EQ(Stat(a, 5.0, 0.5, 1, "Maximum amplitude"), 0.0);
    EXPECT_EQ(Stat(a, 5.0, 0.5, 2, "Maximum amplitude"), 0.0);
}

// The match runner's WAV starts at the match's frame 0 and holds one
// vertical blank (960 stereo frames) a match frame.
TEST(SoundDemoTest, TheMatchRunnersWavHoldsABlankAMatchFrame) {
    testsupport::TempDir dir;
    const std::string wav = dir.Path("match.wav");
    ASSERT_TRUE(testsupport::RunToolOk("matchrun", {"--disc", testsupport::DiscDir(), "--frames", "120", "--wav", wav}));
    EXPECT_EQ(testsupport::ReadFile(wav).size(), 44u + 120u * 3840u);
    // Asks for ten seconds and gets what there is: 120 * 960 / 48000 = 2.4 seconds.
    EXPECT_NEAR(Stat(wav, 0, 10, 1, "Length (seconds)"), 2.4, 1e-6);
}

}  // namespace

