// The IOP sound driver, spoken to in raw batches: its sample decoder, the
// voices' timing (pitch, release, transfers), mixing against silent
// stepping, pack loading, the challenge code and the batch's bounds.
#include "platform/iop/sound/AdpcmDecoder.h"
#include "platform/iop/sound/ChallengeCode.h"
#include "platform/iop/sound/SdRemote.h"
#include "platform/iop/sound/SoundDriver.h"
#include "platform/iop/sound/SoundOutput.h"
#include "platform/sif/Sif.h"
#include "tools/common/AdpcmEncoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

using Words = std::vector<std::uint16_t>;

// The three values fit together: 20,496 + 9 x 55,040 = 515,856, so the sample area begins right
// after nine buffers of this size. Changing one of them means working out the others again.
constexpr std::uint32_t kBuffer0 = 20496;
constexpr std::uint32_t kBufferBytes = 55040;
constexpr std::uint32_t kSampleArea = 515856;

std::vector<std::int16_t> Sine(double hz, double amplitude, int samples) {
    // The samples are mono at 48,000 a second. The amplitude must stay within 32,767, or the
    // narrowing to 16 bits would spoil the peaks.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(samples));
    const double pi = std::acos(-1.0);
    for (int i = 0; i < samples; ++i)
        pcm[std::size_t(i)] = static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * pi * hz * i / 48000.0)));
    return pcm;
}

std::vector<std::int16_t> DecodeAll(const std::vector<std::uint8_t>& adpcm) {
    std::vector<std::int16_t> out;
    // One history runs through all blocks, since a block may be predicted from the samples before
    // it. Bytes short of a whole block at the end are left out.
    AdpcmHistory history;
    for (std::size_t at = 0; at + kAdpcmBlockBytes <= adpcm.size(); at += kAdpcmBlockBytes) {
        std::int16_t block[kAdpcmBlockSamples];
        AdpcmDecodeBlock(adpcm.data() + at, &history, block);
        out.insert(out.end(), block, block + kAdpcmBlockSamples);
    }
    return out;
}

// One command: opcode, count, arguments.
Words Command(int opcode, Words args) {
    // The count is taken from the arguments, so Command(86, {7, 3}) gives the words 86, 2, 7, 3. A
    // test that needs a false count passes too few arguments or builds the batch itself.
    Words w{static_cast<std::uint16_t>(opcode), static_cast<std::uint16_t>(args.size())};
    w.insert(w.end(), args.begin(), args.end());
    return w;
}

// 32-bit arguments travel as two words, high one first: 515,856 is 0x7DF10, sent as 7 and 0xDF10.
std::uint16_t Hi(std::uint32_t v) { return static_cast<std::uint16_t>(v >> 16); }
std::uint16_t Lo(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

// Reading byte by byte works at any alignment. The cast keeps the top byte from being shifted into
// the sign of an int.
std::uint32_t Read32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// Drives the driver by RPC, one batch a call. Each reply begins with the number of sounding
// voices, then has one record for each of them, then the status words that the tests read by byte
// offset.
class SoundDriverTest : public ::testing::Test {
protected:
    // The driver outlives a single test, so it is reset after loading to drop what an earlier one
    // left. The output starts off, which makes silent stepping the default; a test that wants
    // samples turns it on.
    void SetUp() override {
        IopSoundDriverRegister();
        ASSERT_GE(kvoSifLoadModule("SDRDRV.IRX", 0, nullptr), 0);
        IopSoundDriverReset();
        ASSERT_EQ(kvoSifBindRpc(&m_Client, kSoundDriverRpcId, 0), 0);
        ASSERT_NE(m_Client.server.load(), nullptr);
        kvoSoundOutputAttachDevice(false);
        Send({Command(7, {}), Command(16, {9}), Command(13, {0, Hi(kBuffer0), Lo(kBuffer0), Hi(kBufferBytes), Lo(kBufferBytes)}),
              Command(14, {Hi(kSampleArea), Lo(kSampleArea)})});
    }
    void TearDown() override { kvoSoundOutputAttachDevice(false); }

    // Sends the commands as one batch; the reply stays in m_Reply.
    void Send(const std::vector<Words>& commands) {
        // The batch has a fixed length: word 0 is the number of commands, and words left over stay
        // 0. at() throws if the commands do not fit.
        std::vector<std::uint16_t> batch(kSoundDriverBatchWords, 0);
        batch[0] = static_cast<std::uint16_t>(commands.size());
        std::size_t at = 1;
        for (const Words& c : commands)
            for (std::uint16_t w : c) batch.at(at++) = w;
        SendRaw(batch);
    }
    void SendRaw(const std::vector<std::uint16_t>& batch) {
        // Mode 0 waits for the answer, so m_Reply is current when this returns. A failed ASSERT
        // leaves only this helper, not the test.
        ASSERT_EQ(kvoSifCallRpc(&m_Client, 0, 0, batch.data(), int(batch.size() * 2), m_Reply, sizeof m_Reply), 0);
    }
    // The status moves with the number of voices in the reply, so its place must be worked out
    // afresh after each Send.
    const std::uint8_t* Status() const { return m_Reply + 4 + kSoundDriverVoiceRecordBytes * Read32(m_Reply); }
    std::uint32_t StatusWord(int offset) const { return Read32(Status() + offset); }
    bool Sounding(int voice) {
        // An empty batch fetches a fresh reply. It also overwrites m_Reply and uses up one serial,
        // so read status words before calling this.
        Send({});
        for (std::uint32_t k = 0; k < Read32(m_Reply); ++k)
            if ((Read32(m_Reply + 4 + kSoundDriverVoiceRecordBytes * k) >> 4 & 0x3F) == std::uint32_t(voice)) return true;
        return false;
    }
    // Blanks until the voice is free (at most limit).
    int BlanksUntilFree(int voice, int limit = 2000) {
        // Steps before it asks, so the least result is 1; -1 means the voice was still sounding
        // after the limit.
        for (int n = 1; n <= limit; ++n) {
            IopSoundDriverStep();
            if (!Sounding(voice)) return n;
            if (kvoSoundOutputQueuedBlanks() == kSoundDeviceRingBlanks) DrainDevice();
        }
        return -1;
    }
    std::vector<std::int16_t> DrainDevice() {
        // A frame is two 16-bit samples, left and right, and the pull is counted in bytes, hence
        // the size times two.
        std::vector<std::int16_t> samples(std::size_t(kvoSoundOutputQueuedBlanks()) * kSoundFramesPerBlank * 2);
        kvoSoundOutputPull(reinterpret_cast<std::uint8_t*>(samples.data()), std::uint32_t(samples.size() * 2));
        return samples;
    }
    void StorePack(int handle, const std::vector<std::uint8_t>& bytes) {
        ASSERT_TRUE(IopSoundDriverStorePack(handle, bytes.data(), std::uint32_t(bytes.size())));
    }
    // A one-shot (mode 1) or looped (mode 0) slice of a pack on stream voice 0.
    void StartSlice(int pack, std::uint32_t size, int pitch, int mode, int release = 0) {
        // The slice is described first and started by the second command of the same batch. The
        // release code goes in the high byte of its word, so code 3 is sent as 768. Pitch 4096
        // plays at the recorded speed.
        Send({Command(41, {std::uint16_t(pack), 0, 0, Hi(size), Lo(size)}),
              Command(1, {std::uint16_t(pack), 0, 32767, 32767, std::uint16_t(pitch), std::uint16_t(mode),
                          std::uint16_t(256 * release)})});
    }

    KvoSifClient m_Client;
    alignas(16) std::uint8_t m_Reply[kSoundDriverReplyBytes] = {};
};

TEST(AdpcmTest, TonesSurviveTheRoundTripAboveThirtyDecibels) {
    struct Case {
        double hz, amplitude;
    } cases[] = {{100, 30000}, {1000, 16384}, {4000, 8000}, {12000, 2000}};
    for (const Case& c : cases) {
        const std::vector<std::int16_t> pcm = Sine(c.hz, c.amplitude, 4800);
        const std::vector<std::int16_t> back = DecodeAll(AdpcmEncoder::Encode(pcm));
        // The encoder works in whole blocks of 28 samples, so 4,800 samples need at least 172
        // blocks and come back as 4,816 or more.
        ASSERT_GE(back.size(), pcm.size());
        double signal = 0, noise = 0;
        for (std::size_t i = 0; i < pcm.size(); ++i) {
            signal += double(pcm[i]) * pcm[i];
            noise += double(back[i] - pcm[i]) * (back[i] - pcm[i]);
        }
        // 30 dB means the signal has a thousand times the power of the error. The floor of 1.0
        // avoids a division by zero when the decoding is exact.
        EXPECT_GE(10 * std::log10(signal / std::max(noise, 1.0)), 30.0) << c.hz << " Hz";
    }
}

TEST(AdpcmTest, HostileHeadersDecodeInRangeAndTheLoopStartNeedsNoHistory) {
    // Shifts above 12 read as 12, predictors above 4 as 0: the same samples.
    for (int header : {0x0D, 0x0F, 0x5C, 0xFC}) {
        std::uint8_t hostile[16], plain[16];
        // Both blocks get the same bytes and differ only in the header, whose high digit is the
        // predictor and low digit the shift: 0x5C is predictor 5 with shift 12.
        for (int i = 0; i < 16; ++i) hostile[i] = plain[i] = static_cast<std::uint8_t>(0x97 * i + 0x3B);
        hostile[0] = static_cast<std::uint8_t>(header);
        plain[0] = 0x0C;
        // Large histories of opposite sign make a predictor that was wrongly applied change the
        // samples.
        AdpcmHistory h1{30000, -30000}, h2{30000, -30000};
        std::int16_t a[28], b[28];
        AdpcmDecodeBlock(hostile, &h1, a);
        AdpcmDecodeBlock(plain, &h2, b);
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << header;
    }
    // A looped sound's first block decodes the same whatever came before.
    const std::vector<std::uint8_t> loop = AdpcmEncoder::Encode(Sine(1000, 16384, 336), true);
    // Predictor 0 uses no earlier samples, so the jump back from the loop's end cannot disturb the
    // first block.
    EXPECT_EQ(loop[0] >> 4, 0);
}

TEST(ChallengeCodeTest, PairsAddOrMultiplyAndTheScoreKeepsTwentyBits) {
    ChallengeCode code;
    // A pair adds its product to the tally, but a first number of 0 multiplies the tally by the
    // second instead.
    code.Add(3, 4);   // 12
    code.Add(0, 10);  // 120
    code.Add(5, -1);  // 115
    EXPECT_EQ(code.tally, 115u);
    code.Reset();
    EXPECT_EQ(code.tally, 0u);
    // 1,048,575 is 2^20 - 1, the largest value that fits; one more wraps to 0.
    EXPECT_EQ(ChallengeCode::AsScore(1048575), 1048575u);
    EXPECT_EQ(ChallengeCode::AsScore(1048576), 0u);
}

TEST_F(SoundDriverTest, TheChallengeCodeIsAnsweredOnceAskedAndResetToZero) {
    // Opcode 88 resets the tally, 86 adds a pair and 87 asks for the result: 7 x 3 = 21, times 2
    // is 42, plus 1 is 43. Status word 248 says whether this reply carries an answer, 252 holds
    // it.
    Send({Command(88, {}), Command(86, {7, 3}), Command(86, {0, 2}), Command(86, {1, 1})});
    EXPECT_EQ(StatusWord(248), 0u);
    Send({Command(87, {})});
    EXPECT_EQ(StatusWord(248), 1u);
    EXPECT_EQ(StatusWord(252), 43u);
    Send({});
    EXPECT_EQ(StatusWord(248), 0u);  // answered once
    Send({Command(88, {}), Command(87, {})});
    EXPECT_EQ(StatusWord(252), 0u);
}

TEST_F(SoundDriverTest, TheSerialRisesByOneAReply) {
    Send({});
    const std::uint32_t serial = StatusWord(0);
    Send({});
    EXPECT_EQ(StatusWord(0), serial + 1);
}

TEST_F(SoundDriverTest, ABatchEndsAtACommandThatRunsPastItOrHasTheWrongCount) {
    // The counters are compared with their values at the start, so the test does not depend on
    // what ran before it.
    const int cut = IopSoundDriverCutBatches();
    const int skipped = IopSoundDriverSkippedCommands();
    // An unknown opcode is skipped by its count; the next command runs.
    Send({Command(50, {1, 2, 3}), Command(86, {9, 1}), Command(87, {})});
    EXPECT_EQ(IopSoundDriverSkippedCommands(), skipped + 1);
    // The 9 shows that the skip landed exactly on the next command, after the unknown opcode, its
    // count and its three words.
    EXPECT_EQ(StatusWord(252), 9u);
    // A wrong count ends the batch: the request after it is not run.
    Send({Command(88, {}), Command(86, {9}), Command(87, {})});
    EXPECT_EQ(StatusWord(248), 0u);
    // A count running past the batch's last word ends it too.
    std::vector<std::uint16_t> batch(kSoundDriverBatchWords, 0);
    batch[0] = 2;
    batch[1] = 87;
    batch[2] = 0;
    batch[3] = 50;
    batch[4] = 2000;
    SendRaw(batch);
    // One cut comes from the short opcode 86 above, the other from the count of 2000.
    EXPECT_EQ(IopSoundDriverCutBatches(), cut + 2);
    EXPECT_EQ(StatusWord(248), 1u);  // what came before the cut ran
}

TEST_F(SoundDriverTest, APackLoadReportsSizeZeroWhenTheFileIsMissingOrTooLarge) {
    // "NOSUCH.MPK" with its NUL, two bytes a word, low byte first.
    Send({Command(31, {5, 0, 0, 0, 'N' | 'O' << 8, 'S' | 'U' << 8, 'C' | 'H' << 8, '.' | 'M' << 8, 'P' | 'K' << 8, 0})});
    EXPECT_EQ(StatusWord(204), 0u);
    EXPECT_EQ(StatusWord(200) & 0xFF, 5u);
    // One byte more than the pack store holds, the smallest size that must be refused.
    std::vector<std::uint8_t> huge(kSoundDriverPackStoreBytes + 1);
    EXPECT_FALSE(IopSoundDriverStorePack(6, huge.data(), std::uint32_t(huge.size())));
    Send({});
    EXPECT_EQ(StatusWord(204), 0u);
    huge.resize(4096);
    EXPECT_TRUE(IopSoundDriverStorePack(6, huge.data(), std::uint32_t(huge.size())));
    // Storing a pack directly sends no reply, so an empty batch is needed to see the new size.
    Send({});
    EXPECT_EQ(StatusWord(204), 4096u);
}

TEST_F(SoundDriverTest, APackTransferTakesOneBlankPer55040BytesAndNothingPastSoundMemory) {
    struct Case {
        std::uint32_t bytes;
        std::uint32_t area;
        int blanks;
        bool written;
    } cases[] = {{16, kSampleArea, 1, true},
                 {55040, kSampleArea, 1, true},
                 {55041, kSampleArea, 2, true},
                 {3 * 55040, kSampleArea, 3, true},
                 {4096, kSdMemoryBytes - 4000, 1, false}};
    for (const Case& c : cases) {
        std::vector<std::uint8_t> pack(c.bytes);
        // The pattern depends on the size, so bytes left from another case would not match.
        for (std::size_t i = 0; i < pack.size(); ++i) pack[i] = static_cast<std::uint8_t>(i * 7 + c.bytes);
        StorePack(3, pack);
        std::memset(kvoSdMemory() + kSampleArea, 0, 3 * 55040 + 16);
        std::memset(kvoSdMemory() + kSdMemoryBytes - 4000, 0, 4000);
        // Mode 127 makes opcode 1 copy the pack to the area set by opcode 14 instead of playing
        // it. The voice counts as sounding until the copy is done, which is how the blanks are
        // measured.
        Send({Command(14, {Hi(c.area), Lo(c.area)}), Command(1, {3, 0, 0, 0, 0, 127, 0}), Command(60, {})});
        ASSERT_TRUE(Sounding(0));
        // A part blank counts as a whole one: 55,041 bytes take two. The last case would run 96
        // bytes past the end of sound memory; nothing is written, yet the voice is still held for
        // one blank.
        EXPECT_EQ(BlanksUntilFree(0), c.blanks) << c.bytes;
        if (c.written)
            EXPECT_EQ(std::memcmp(kvoSdMemory() + c.area, pack.data(), pack.size()), 0) << c.bytes;
        else
            EXPECT_EQ(std::vector<std::uint8_t>(kvoSdMemory() + c.area, kvoSdMemory() + kSdMemoryBytes),
                      std::vector<std::uint8_t>(4000, 0));
    }
}

// The same voices run mixed (an output is on) and silent (none) end in the
// same blank; a slice at half pitch lasts twice as long, and a release of
// code r lasts r x 100 ms.
TEST_F(SoundDriverTest, VoicesEndInTheSameBlankMixedOrSilent) {
    // 1 s of tone: 48,048 samples, 1,716 blocks.
    const std::vector<std::uint8_t> tone = AdpcmEncoder::Encode(Sine(1000, 16384, 48048));
    StorePack(2, tone);
    const auto size = static_cast<std::uint32_t>(tone.size());
    for (bool mixing : {false, true}) {
        SCOPED_TRACE(mixing ? "mixed" : "silent");
        kvoSoundOutputAttachDevice(mixing);
        StartSlice(2, size, 4096, 1);
        // 48,048 samples end in the blank after 50 (48,000 samples); at
        // half pitch in the one after 100.
        const int unity = BlanksUntilFree(0);
        // A blank plays 960 samples at this pitch, so 50 blanks leave 48 samples for the 51st.
        EXPECT_EQ(unity, 51);
        StartSlice(2, size, 2048, 1);
        // At 480 samples a blank the tone needs 100.1 blanks, so it ends in the 101st, which is 2
        // x 51 - 1.
        EXPECT_EQ(BlanksUntilFree(0), 2 * unity - 1);
        // Looped, it goes on until released: code 3 is 300 ms, 15 blanks.
        StartSlice(2, size, 4096, 0, 3);
        // 120 blanks are more than two passes of the tone, so a voice that did not loop would have
        // ended.
        for (int i = 0; i < 120; ++i) IopSoundDriverStep();
        DrainDevice();
        EXPECT_TRUE(Sounding(0));
        Send({Command(4, {0})});
        EXPECT_EQ(BlanksUntilFree(0), 15);
        // Release code 0 and opcode 5 stop at once.
        StartSlice(2, size, 4096, 0, 0);
        Send({Command(4, {0})});
        EXPECT_FALSE(Sounding(0));
        // Code 9 would fade for 900 ms, or 45 blanks, so being free at once shows that opcode 5
        // ignores the release.
        StartSlice(2, size, 4096, 0, 9);
        Send({Command(5, {0})});
        EXPECT_FALSE(Sounding(0));
        DrainDevice();
    }
}

TEST_F(SoundDriverTest, ASliceAtHalfPitchSoundsAnOctaveDownAndAResidentSampleStopsAtItsEnd) {
    kvoSoundOutputAttachDevice(true);
    const std::vector<std::uint8_t> tone = AdpcmEncoder::Encode(Sine(1000, 16384, 48048));
    StorePack(2, tone);
    StartSlice(2, std::uint32_t(tone.size()), 2048, 0);
    IopSoundDriverStep();
    IopSoundDriverStep();
    std::vector<std::int16_t> mixed = DrainDevice();
    ASSERT_EQ(mixed.size(), std::size_t(2 * 2 * kSoundFramesPerBlank));
    // Zero crossings of the left side: 500 Hz is 40 in 40 ms.
    int crossings = 0;
    // The step of 2 stays on the left samples. A 500 Hz wave changes sign twice a cycle, a
    // thousand times a second.
    for (std::size_t i = 2; i < mixed.size(); i += 2) crossings += (mixed[i - 2] < 0) != (mixed[i] < 0);
    EXPECT_NEAR(crossings, 40, 2);
    // The stream flag is set for a slice and clear for a resident sample.
    Send({});
    // Byte 10 of the first record can be read directly because only one voice is sounding.
    EXPECT_EQ(m_Reply[4 + 10], 1);
    Send({Command(5, {0})});

    // A resident sample of 10 blocks (280 samples) ends in its first blank;
    // looped, it goes on.
    const std::vector<std::uint8_t> shortTone = AdpcmEncoder::Encode(Sine(1000, 16384, 280));
    std::memcpy(kvoSdMemory() + kSampleArea, shortTone.data(), shortTone.size());
    // Opcode 28 ties sample number 40 to an address, and opcode 0 plays that number on voice 12.
    // The looped sound below is copied to the same address, so it needs no new opcode 28.
    Send({Command(28, {40, Hi(kSampleArea), Lo(kSampleArea)}), Command(0, {40, 12, 32767, 32767, 4096, 0})});
    EXPECT_TRUE(Sounding(12));
    EXPECT_EQ(m_Reply[4 + 10], 0);
    EXPECT_EQ(BlanksUntilFree(12), 1);
    // 336 samples are 12 whole blocks and 7 whole cycles of 48 samples, so the loop joins without
    // a jump.
    const std::vector<std::uint8_t> looped = AdpcmEncoder::Encode(Sine(1000, 16384, 336), true);
    std::memcpy(kvoSdMemory() + kSampleArea, looped.data(), looped.size());
    Send({Command(0, {40, 12, 32767, 32767, 4096, 0})});
    for (int i = 0; i < 10; ++i) IopSoundDriverStep();
    EXPECT_TRUE(Sounding(12));
    mixed = DrainDevice();
    double sum = 0;
    for (std::size_t i = 0; i < mixed.size(); i += 2) sum += double(mixed[i]) * mixed[i];
    // A steady sine has a root mean square of its amplitude over the square root of 2, here about
    // 11,585. Gaps at the loop point would pull it down.
    EXPECT_NEAR(std::sqrt(sum / double(mixed.size() / 2)), 16384 / std::sqrt(2.0), 600);
    Send({Command(5, {12})});
}

TEST_F(SoundDriverTest, TheMovieTransferIsMixedInAtThreeThousandEightHundredFortyBytesABlank) {
    // A fresh IOP with its whole heap (an earlier test may have left it
    // small and used), and the driver started on it again.
    kvoSifSetIopHeapSize(2u << 20);
    kvoSifRebootIop("cdrom0:\\KOBROOT\\MODULES\\IOPRP280.IMG;1");
    // The reboot removed the driver's RPC server, so the module has to be loaded and the client
    // bound again before anything is sent.
    SetUp();
    kvoSoundOutputAttachDevice(true);
    void* buffer = kvoSifAllocIopHeap(4 * kSoundBytesPerBlank);
    ASSERT_NE(buffer, nullptr);
    auto* samples = static_cast<std::int16_t*>(buffer);
    // Four blanks are 15,360 bytes, or 7,680 samples. Each sample holds its own index, so a lost,
    // doubled or swapped one shows up at once.
    for (std::uint32_t i = 0; i < 2 * kSoundBytesPerBlank; ++i) samples[i] = static_cast<std::int16_t>(i);
    kvoSdRemote(0, KVO_SD_BLOCK_TRANS, 0, KVO_SD_TRANS_LOOP, std::int32_t(kvoIopAddress(buffer)),
                std::int32_t(4 * kSoundBytesPerBlank), 0);
    IopSoundDriverStep();
    IopSoundDriverStep();
    // The status is the position in bytes: two blanks of 3,840 make 7,680.
    EXPECT_EQ(kvoSdRemote(0, KVO_SD_BLOCK_TRANS_STATUS, 0), std::int32_t(2 * kSoundBytesPerBlank));
    const std::vector<std::int16_t> mixed = DrainDevice();
    // The looped transfer reads from the buffer until it is stopped, so the stop must come before
    // the free.
    kvoSdRemote(0, KVO_SD_BLOCK_TRANS, 0, KVO_SD_TRANS_STOP);
    kvoSifFreeIopHeap(buffer);
    ASSERT_EQ(mixed.size(), std::size_t(kSoundBytesPerBlank));
    // With no voice sounding, the transfer must reach the output unchanged, sample for sample.
    for (std::size_t i = 0; i < mixed.size(); ++i) ASSERT_EQ(mixed[i], std::int16_t(i)) << i;
}

TEST(SoundOutputTest, TheDeviceRingKeepsTheNewestFourBlanksAndRunsDryIntoSilence) {
    kvoSoundOutputAttachDevice(true);
    std::vector<std::int16_t> blank(kSoundFramesPerBlank * 2);
    // Six blanks go in, filled with 1 to 6; the ring drops 1 and 2 and keeps 3 to 6.
    for (int b = 1; b <= 6; ++b) {
        std::fill(blank.begin(), blank.end(), std::int16_t(b));
        kvoSoundOutputPush(blank.data());
    }
    EXPECT_EQ(kvoSoundOutputQueuedBlanks(), 4);
    // Room for five blanks, one more than is queued. The -1 fill shows that the missing blank is
    // written as zeros and not just left alone.
    std::vector<std::int16_t> out(5 * kSoundFramesPerBlank * 2, -1);
    kvoSoundOutputPull(reinterpret_cast<std::uint8_t*>(out.data()), std::uint32_t(out.size() * 2));
    for (int b = 0; b < 5; ++b) EXPECT_EQ(out[std::size_t(b) * kSoundFramesPerBlank * 2 + 7], b < 4 ? b + 3 : 0) << b;
    kvoSoundOutputAttachDevice(false);
}

}  // namespace
