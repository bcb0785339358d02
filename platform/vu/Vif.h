// Host stand-in for the two VIF units that unpack DMA data into the vector
// units' memories: the VIF code set in the hardware's numbering (NOP,
// STCYCL, OFFSET, BASE, ITOP, STMOD, MSKPATH3, MARK, the flushes, MSCAL,
// MSCALF, MSCNT, STMASK, STROW, STCOL, MPG, DIRECT, DIRECTHL, UNPACK in all
// formats). A code with the interrupt bit sets STAT, CODE and runs the
// unit's interrupt chain in place before the VIF goes on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

enum : int {
    KVO_VIF_STAT, KVO_VIF_FBRST, KVO_VIF_ERR, KVO_VIF_MARK, KVO_VIF_CYCLE, KVO_VIF_MODE, KVO_VIF_NUM,
    KVO_VIF_MASK, KVO_VIF_CODE, KVO_VIF_ITOPS, KVO_VIF_BASE, KVO_VIF_OFST, KVO_VIF_TOPS, KVO_VIF_ITOP,
    KVO_VIF_TOP, KVO_VIF_R0, KVO_VIF_R1, KVO_VIF_R2, KVO_VIF_R3, KVO_VIF_C0, KVO_VIF_C1, KVO_VIF_C2,
    KVO_VIF_C3, KVO_VIF_REG_COUNT,
};

constexpr std::uint32_t KVO_VIF_STAT_MRK = 1u << 6;
constexpr std::uint32_t KVO_VIF_STAT_DBF = 1u << 7;
constexpr std::uint32_t KVO_VIF_STAT_INT = 1u << 11;
constexpr std::uint32_t KVO_VIF_FBRST_RST = 1u << 0;
constexpr std::uint32_t KVO_VIF_FBRST_STC = 1u << 3;
constexpr int KVO_INTC_VIF0 = 4;

// Register access. Writing FBRST acts (RST resets the unit, STC clears the
// interrupt); the other registers take the value as written, so a test can
// put the unit in any state.
void kvoVifWrite(int unit, int reg, std::uint32_t value);
std::uint32_t kvoVifRead(int unit, int reg);
const char* kvoVifRegisterName(int reg);

// Feeds words of VIF codes and data (what the DMA channel delivers). A
// command's data may span calls. False, with the reason in *error, when
// the VIF stops on bad data; the unit is then reset to take new codes.
// firstWord: the place of words[0] within its quadword (2 for the two codes
// in a DMA tag's upper half), for the codes whose data must start on a
// quadword or doubleword.
bool kvoVifFeed(int unit, const std::uint32_t* words, std::size_t count, std::string* error, int firstWord = 0);
// True when no command is waiting for data.
bool kvoVifIdle(int unit);
void kvoVifReset(int unit);

// Name of a VIF command ("UNPACK" for 0x60-0x7F), or null for none.
const char* kvoVifCommandName(int command);
// Data words a VIF code takes after itself (without alignment padding), or
// -1 for an unknown command.
int kvoVifDataWords(int unit, std::uint32_t code, std::uint32_t cycle);
