/*
 * Interprets a stream of 32-bit words for two separate units: code words set registers, start VU
 * programs or announce data that goes to VU memory, to the GIF or into registers. kvoVifFeed is
 * the loop. It gives a code word to Begin, which either completes it or records in the unit what
 * data must follow; later words are consumed by that state until Finish closes the code and raises
 * its interrupt if asked. The state outlives the call, so most data may be split over several
 * feeds. An error resets the whole unit, registers included.
 */
#include "platform/vu/Vif.h"

#include "platform/gs/Gs.h"
#include "platform/kernel/Kernel.h"
#include "platform/vu/VuMemory.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// Says how the next word is read: None means it is a code, the others name the data still
// expected.
enum class Wait { None, Unpack, Direct, Mpg, Mask, Row, Col };

struct Unit {
    std::uint32_t regs[KVO_VIF_REG_COUNT] = {};
    Wait wait = Wait::None;
    std::uint32_t code = 0;
    std::size_t left = 0;          // data words (or DIRECT quadwords, MPG words) still to come
    std::uint32_t mpgAddress = 0;  // next micro word (64-bit units)
    std::uint32_t mpgLow = 0;
    bool mpgHalf = false;
    std::vector<std::uint8_t> data;  // UNPACK data collected so far
    // Only the low two bits matter: they tell where a word lies within its quadword.
    std::uint64_t position = 0;      // words fed, for alignment
    std::size_t rowIndex = 0;
};

Unit s_Units[2];

Unit& U(int unit) { return s_Units[unit == 1 ? 1 : 0]; }

// Indexed by register number, so the order must match the KVO_VIF_ constants. Other code also
// relies on R0 to R3 and C0 to C3 being consecutive.
constexpr const char* kRegNames[KVO_VIF_REG_COUNT] = {
    "STAT", "FBRST", "ERR", "MARK", "CYCLE", "MODE", "NUM", "MASK", "CODE", "ITOPS", "BASE", "OFST",
    "TOPS", "ITOP", "TOP", "R0", "R1", "R2", "R3", "C0", "C1", "C2", "C3"};

// Vn is the number of fields less one, and Vl selects the field size as 32 >> Vl bits. Command
// 0x6D has Vn 3 and Vl 1: four fields of 16 bits.
int Vn(std::uint32_t cmd) { return static_cast<int>((cmd >> 2) & 3); }
int Vl(std::uint32_t cmd) { return static_cast<int>(cmd & 3); }

// Bits of one UNPACK element vector.
int VectorBits(std::uint32_t cmd) {
    // Here four fields are packed into a single 16-bit value, so the formula below does not apply.
    if (Vl(cmd) == 3) return 16;
    return (Vn(cmd) + 1) * (32 >> Vl(cmd));
}

// Vectors an UNPACK reads from its data, for NUM writes at CL/WL.
std::uint32_t UnpackReads(std::uint32_t num, std::uint32_t cl, std::uint32_t wl) {
    // When WL is no greater than CL, each write has its own data. Otherwise only the first CL of
    // every WL writes read any: NUM 10 with CL 2 and WL 4 reads 2 * 2 + 2 = 6 vectors.
    if (wl <= cl || wl == 0) return num;
    std::uint32_t reads = (num / wl) * cl;
    const std::uint32_t rest = num % wl;
    reads += rest < cl ? rest : cl;
    return reads;
}

std::uint32_t Num(std::uint32_t code) {
    // The field has 8 bits, and 0 stands for 256.
    std::uint32_t n = (code >> 16) & 0xFF;
    return n ? n : 256;
}

void ResetUnit(int unit) {
    Unit& u = U(unit);
    u = Unit{};
}

void Unpack(int unit, Unit& u) {
    const std::uint32_t cmd = (u.code >> 24) & 0x7F;
    const std::uint32_t imm = u.code & 0xFFFF;
    const std::uint32_t num = Num(u.code);
    const bool usn = imm & (1u << 14);
    const bool flg = imm & (1u << 15);
    const bool masked = cmd & 0x10;
    std::uint32_t cl = u.regs[KVO_VIF_CYCLE] & 0xFF, wl = (u.regs[KVO_VIF_CYCLE] >> 8) & 0xFF;
    // Zero counts as 1 here and in kvoVifDataWords. The two must agree, or the data collected
    // would not match what is read below.
    if (cl == 0) cl = 1;
    if (wl == 0) wl = 1;
    std::uint32_t addr = imm & 0x3FF;
    // Addresses relative to the current double buffer exist on unit 1 only.
    if (flg && unit == 1) addr += u.regs[KVO_VIF_TOPS];
    const std::uint32_t qwords = static_cast<std::uint32_t>(kvoVuDataSize(unit) / 16);
    std::uint8_t* mem = kvoVuDataMemory(unit);
    const int vn = Vn(cmd), vl = Vl(cmd);
    const int elementBits = 32 >> vl;
    const std::uint32_t mode = u.regs[KVO_VIF_MODE] & 3;
    std::uint32_t read = 0;
    // Unmasked, without addition and not V4-5, a vector's fields go
    // straight to memory and the cycles without data leave it as it is.
    if (!masked && mode == 0 && vl != 3) {
        const int given = vn == 0 ? 4 : vn + 1;
        const std::size_t stride = static_cast<std::size_t>(VectorBits(cmd) / 8);
        for (std::uint32_t i = 0; i < num; ++i) {
            const std::uint32_t cycle = i % wl;
            // A filling cycle uses up no data, so read stays where it is.
            if (cycle >= cl) continue;
            // With CL 4 and WL 2 the writes go to addr + 0, 1, 4 and 5, skipping two quadwords
            // each time. When WL is greater than CL they are consecutive.
            const std::uint32_t dest = wl <= cl ? addr + (i / wl) * cl + cycle : addr + i;
            const std::uint8_t* v = u.data.data() + static_cast<std::size_t>(read) * stride;
            ++read;
            std::uint32_t in[4];
            for (int f = 0; f <= vn; ++f) {
                if (elementBits == 32) {
                    std::memcpy(&in[f], v + f * 4, 4);
                } else if (elementBits == 16) {
                    std::uint16_t h;
                    std::memcpy(&h, v + f * 2, 2);
                    // Unsigned data is zero-extended and other data sign-extended: 0xFFFF becomes
                    // 0x0000FFFF or 0xFFFFFFFF.
                    in[f] = usn ? h : static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(h)));
                } else {
                    in[f] = usn ? v[f] : static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v[f])));
                }
            }
            if (vn == 0) in[1] = in[2] = in[3] = in[0];
            // Copies only the fields given, so the rest of the quadword survives. The modulo wraps
            // the address at the end of data memory.
            std::memcpy(mem + static_cast<std::size_t>(dest % qwords) * 16, in, static_cast<std::size_t>(given) * 4);
        }
        u.regs[KVO_VIF_NUM] = 0;
        return;
    }
    // The general path decides field by field, since a mask can replace or protect each one and
    // the mode can add to it.
    for (std::uint32_t i = 0; i < num; ++i) {
        const std::uint32_t cycle = i % wl;
        const std::uint32_t dest = wl <= cl ? addr + (i / wl) * cl + cycle : addr + i;
        const bool hasData = cycle < cl;
        std::uint32_t in[4] = {0, 0, 0, 0};
        if (hasData) {
            const std::uint8_t* v = u.data.data() + static_cast<std::size_t>(read) * VectorBits(cmd) / 8;
            if (vl == 3) {  // V4-5: RGBA 5-5-5-1
                const std::uint32_t p = v[0] | (v[1] << 8);
                // Five bits are moved to the top of a byte, so 31 becomes 248; the single alpha
                // bit becomes 0 or 128.
                in[0] = (p & 0x1F) << 3;
                in[1] = ((p >> 5) & 0x1F) << 3;
                in[2] = ((p >> 10) & 0x1F) << 3;
                in[3] = (p >> 15) << 7;
            } else {
                for (int f = 0; f <= vn; ++f) {
                    std::uint32_t x;
                    if (elementBits == 32) {
                        std::memcpy(&x, v + f * 4, 4);
                    } else if (elementBits == 16) {
                        std::uint16_t h;
                        std::memcpy(&h, v + f * 2, 2);
                        x = usn ? h : static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(h)));
                    } else {
                        x = usn ? v[f] : static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int8_t>(v[f])));
                    }
                    in[f] = x;
                }
                if (vn == 0) in[1] = in[2] = in[3] = in[0];
            }
            ++read;
        }
        std::uint8_t* q = mem + static_cast<std::size_t>(dest % qwords) * 16;
        // Fields the format gives; the others keep what memory held, except
        // S, which fills all four.
        const int given = vl == 3 ? 4 : (vn == 0 ? 4 : vn + 1);
        // The mask has four rows, one for each write cycle; cycle 3 and those after it share the
        // last.
        const std::uint32_t row = cycle < 3 ? cycle : 3;
        for (int f = 0; f < 4; ++f) {
            int m = 0;
            // Two bits a field: row 1, field 2 is at bits 12 and 13. The values are 0 for data, 1
            // for the row register, 2 for the column register and 3 to leave memory alone.
            if (masked) m = static_cast<int>((u.regs[KVO_VIF_MASK] >> ((row * 4 + f) * 2)) & 3);
            else if (!hasData || f >= given) m = 3;
            std::uint32_t value;
            switch (m) {
            case 0:
                // Even where the mask asks for data, a field that has none keeps its memory.
                if (!hasData || f >= given) continue;
                value = in[f];
                // Mode 1 adds a fixed row value, while mode 2 also stores the sum back. With 10 in
                // the row register, inputs 1 and 2 give 11 and 13 in mode 2.
                if (mode == 1) value += u.regs[KVO_VIF_R0 + f];
                else if (mode == 2) u.regs[KVO_VIF_R0 + f] = value = value + u.regs[KVO_VIF_R0 + f];
                break;
            case 1: value = u.regs[KVO_VIF_R0 + f]; break;
            // The column register is chosen by write cycle, the row register above by field.
            case 2: value = u.regs[KVO_VIF_C0 + row]; break;
            default: continue;
            }
            std::memcpy(q + f * 4, &value, 4);
        }
    }
    u.regs[KVO_VIF_NUM] = 0;
}

// The code's own action once its data is in. False on error.
bool Finish(int unit, Unit& u, std::string* error);

bool Begin(int unit, Unit& u, std::uint32_t code, std::string* error) {
    u.code = code;
    u.regs[KVO_VIF_CODE] = code;
    const std::uint32_t cmd = (code >> 24) & 0x7F;
    const std::uint32_t imm = code & 0xFFFF;
    // Worked out from the CYCLE in force now; a negative count marks an unknown code.
    const int words = kvoVifDataWords(unit, code, u.regs[KVO_VIF_CYCLE]);
    if (words < 0) {
        *error = "unknown VIF code";
        return false;
    }
    if (cmd >= 0x60 && Vl(cmd) == 3 && Vn(cmd) != 3) {
        *error = "invalid UNPACK format";
        return false;
    }
    if (unit == 0 && (cmd == 0x50 || cmd == 0x51 || cmd == 0x02 || cmd == 0x03 || cmd == 0x06)) {
        *error = "VIF0 has no such code";
        return false;
    }
    switch (cmd) {
    case 0x01: u.regs[KVO_VIF_CYCLE] = imm; break;
    case 0x02:
        u.regs[KVO_VIF_OFST] = imm & 0x3FF;
        u.regs[KVO_VIF_STAT] &= ~KVO_VIF_STAT_DBF;
        // A new offset also restarts double buffering at the first buffer.
        u.regs[KVO_VIF_TOPS] = u.regs[KVO_VIF_BASE];
        break;
    case 0x03: u.regs[KVO_VIF_BASE] = imm & 0x3FF; break;
    case 0x04: u.regs[KVO_VIF_ITOPS] = imm & 0x3FF; break;
    case 0x05: u.regs[KVO_VIF_MODE] = imm & 3; break;
    case 0x07:
        u.regs[KVO_VIF_MARK] = imm;
        u.regs[KVO_VIF_STAT] |= KVO_VIF_STAT_MRK;
        break;
    case 0x14: case 0x15: case 0x17: {
        const bool resume = cmd == 0x17;
        if (unit == 1) {
            u.regs[KVO_VIF_ITOP] = u.regs[KVO_VIF_ITOPS];
            // The new value of the flag, the opposite of the stored one.
            const std::uint32_t dbf = (u.regs[KVO_VIF_STAT] & KVO_VIF_STAT_DBF) ? 0 : 1;
            u.regs[KVO_VIF_STAT] = (u.regs[KVO_VIF_STAT] & ~KVO_VIF_STAT_DBF) | (dbf ? KVO_VIF_STAT_DBF : 0);
            // The program gets the buffer just filled, so TOPS must be read before it moves to the
            // other. With BASE 0 and OFST 512, successive starts get 0, 512, 0 while TOPS becomes
            // 512, 0, 512.
            const std::uint32_t itops = u.regs[KVO_VIF_TOPS];
            u.regs[KVO_VIF_TOP] = itops;
            u.regs[KVO_VIF_TOPS] = u.regs[KVO_VIF_BASE] + dbf * u.regs[KVO_VIF_OFST];
            if (!kvoVuStart(1, imm, itops, resume, error)) return false;
        } else {
            // Unit 0 has no double buffer, so its program is given ITOPS directly.
            if (!kvoVuStart(0, imm, u.regs[KVO_VIF_ITOPS], resume, error)) return false;
        }
        break;
    }
    default:
        break;
    }
    if (words == 0) return Finish(unit, u, error);
    u.left = static_cast<std::size_t>(words);
    if (cmd >= 0x60) {
        u.wait = Wait::Unpack;
        u.data.clear();
        u.regs[KVO_VIF_NUM] = Num(code);
    } else if (cmd == 0x50 || cmd == 0x51) {
        u.wait = Wait::Direct;
        // Counted in quadwords, the unit in which the GIF is fed.
        u.left = static_cast<std::size_t>(words / 4);
    } else if (cmd == 0x4A) {
        u.wait = Wait::Mpg;
        u.mpgAddress = imm;
        u.mpgHalf = false;
    } else if (cmd == 0x20) {
        u.wait = Wait::Mask;
    } else {
        u.wait = cmd == 0x30 ? Wait::Row : Wait::Col;
        u.rowIndex = 0;
    }
    return true;
}

bool Finish(int unit, Unit& u, std::string* error) {
    (void)error;
    const std::uint32_t code = u.code;
    u.wait = Wait::None;
    // Bit 31 of the code requests an interrupt. The unit is already idle and INT already set when
    // the handlers run, so they see the code as complete.
    if (code & 0x80000000u) {
        u.regs[KVO_VIF_STAT] |= KVO_VIF_STAT_INT;
        kvoRunIntcInPlace(unit == 1 ? KVO_INTC_VIF1 : KVO_INTC_VIF0);
    }
    return true;
}

}  // namespace

const char* kvoVifRegisterName(int reg) { return reg >= 0 && reg < KVO_VIF_REG_COUNT ? kRegNames[reg] : nullptr; }

void kvoVifWrite(int unit, int reg, std::uint32_t value) {
    if (reg < 0 || reg >= KVO_VIF_REG_COUNT) return;
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    Unit& u = U(unit);
    if (reg == KVO_VIF_FBRST) {
        // The reset clears every register, so FBRST is stored after it.
        if (value & KVO_VIF_FBRST_RST) ResetUnit(unit);
        if (value & KVO_VIF_FBRST_STC) U(unit).regs[KVO_VIF_STAT] &= ~KVO_VIF_STAT_INT;
        U(unit).regs[KVO_VIF_FBRST] = value;
        return;
    }
    u.regs[reg] = value;
}

std::uint32_t kvoVifRead(int unit, int reg) {
    if (reg < 0 || reg >= KVO_VIF_REG_COUNT) return 0;
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    return U(unit).regs[reg];
}

void kvoVifReset(int unit) {
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    ResetUnit(unit);
}

bool kvoVifIdle(int unit) { return U(unit).wait == Wait::None; }

const char* kvoVifCommandName(int command) {
    // Drops the interrupt bit, so a whole command byte can be passed. The null for an unknown
    // command is what kvoVifDataWords turns into -1.
    command &= 0x7F;
    if (command >= 0x60) return "UNPACK";
    switch (command) {
    case 0x00: return "NOP";
    case 0x01: return "STCYCL";
    case 0x02: return "OFFSET";
    case 0x03: return "BASE";
    case 0x04: return "ITOP";
    case 0x05: return "STMOD";
    case 0x06: return "MSKPATH3";
    case 0x07: return "MARK";
    case 0x10: return "FLUSHE";
    case 0x11: return "FLUSH";
    case 0x13: return "FLUSHA";
    case 0x14: return "MSCAL";
    case 0x15: return "MSCALF";
    case 0x17: return "MSCNT";
    case 0x20: return "STMASK";
    case 0x30: return "STROW";
    case 0x31: return "STCOL";
    case 0x4A: return "MPG";
    case 0x50: return "DIRECT";
    case 0x51: return "DIRECTHL";
    default: return nullptr;
    }
}

int kvoVifDataWords(int unit, std::uint32_t code, std::uint32_t cycle) {
    (void)unit;
    const std::uint32_t cmd = (code >> 24) & 0x7F;
    if (!kvoVifCommandName(static_cast<int>(cmd))) return -1;
    if (cmd >= 0x60) {
        std::uint32_t cl = cycle & 0xFF, wl = (cycle >> 8) & 0xFF;
        if (cl == 0) cl = 1;
        if (wl == 0) wl = 1;
        const std::uint32_t reads = UnpackReads(Num(code), cl, wl);
        // Rounded up to whole words: three vectors of 24 bits are 72 bits and take 3 words.
        return static_cast<int>((reads * static_cast<std::uint32_t>(VectorBits(cmd)) + 31) / 32);
    }
    switch (cmd) {
    case 0x20: return 1;
    case 0x30: case 0x31: return 4;
    // Each micro instruction is 64 bits, hence two words.
    case 0x4A: return static_cast<int>(Num(code) * 2);
    case 0x50: case 0x51: {
        const std::uint32_t q = code & 0xFFFF;
        return static_cast<int>((q ? q : 65536) * 4);
    }
    default: return 0;
    }
}

bool kvoVifFeed(int unit, const std::uint32_t* words, std::size_t count, std::string* error, int firstWord) {
    // The interrupt lock before the GS lock, as a DMA kick takes them: an
    // interrupt bit runs its handlers in place under the first.
    KvoInterruptLock interrupts;
    std::lock_guard<std::recursive_mutex> lock(GsMutex());
    Unit& u = U(unit);
    // Only the low two bits of firstWord count. The caller states the alignment anew for every
    // piece.
    u.position = (u.position & ~std::uint64_t{3}) | static_cast<std::uint64_t>(firstWord & 3);
    std::string scratch;
    if (!error) error = &scratch;
    std::size_t i = 0;
    auto fail = [&] {
        // Registers and half-received data are cleared, and the remaining words of this piece are
        // not read.
        ResetUnit(unit);
        return false;
    };
    while (i < count) {
        switch (u.wait) {
        case Wait::None:
            if (!Begin(unit, u, words[i], error)) return fail();
            ++i;
            ++u.position;
            break;
        case Wait::Unpack: {
            // Takes what this piece has. VU memory is written only once the last word is in, so a
            // split UNPACK behaves like a whole one.
            const std::size_t n = std::min(u.left, count - i);
            const std::size_t at = u.data.size();
            u.data.resize(at + n * 4);
            std::memcpy(u.data.data() + at, words + i, n * 4);
            i += n;
            u.position += n;
            u.left -= n;
            if (u.left == 0) {
                Unpack(unit, u);
                if (!Finish(unit, u, error)) return fail();
            }
            break;
        }
        case Wait::Direct: {
            // The data starts at the next quadword.
            if (u.position % 4 != 0) {
                // Words skipped for alignment are not part of the announced length, so left stays
                // unchanged.
                ++i;
                ++u.position;
                break;
            }
            // Only whole quadwords are passed on. One to three words left over while more data is
            // due end in the error below.
            const std::size_t n = std::min(u.left, (count - i) / 4);
            if (n == 0) {
                // Fewer than four words left in this piece: the rest comes
                // in the next one (a DMA tag ends on a quadword anyway).
                *error = "DIRECT data split inside a quadword";
                return fail();
            }
            Gs& gs = Gs::Instance();
            if (!gs.GifFeed(KVO_GIF_PATH2, reinterpret_cast<const std::uint8_t*>(words + i), n)) {
                *error = gs.LastError();
                return fail();
            }
            i += n * 4;
            u.position += n * 4;
            u.left -= n;
            if (u.left == 0 && !Finish(unit, u, error)) return fail();
            break;
        }
        case Wait::Mpg:
            // Once a low half is held the position is odd, so the test must not skip the high
            // half.
            if (u.position % 2 != 0 && !u.mpgHalf) {  // instructions are 64-bit aligned
                ++i;
                ++u.position;
                break;
            }
            if (!u.mpgHalf) {
                u.mpgLow = words[i];
                u.mpgHalf = true;
            } else {
                // Instruction 3 goes to byte 24; addresses past the end of micro memory wrap to
                // its start.
                const std::size_t at = (static_cast<std::size_t>(u.mpgAddress) * 8) % kvoVuMicroSize(unit);
                std::uint8_t* micro = kvoVuMicroMemory(unit);
                std::memcpy(micro + at, &u.mpgLow, 4);
                std::memcpy(micro + at + 4, &words[i], 4);
                ++u.mpgAddress;
                u.mpgHalf = false;
            }
            ++i;
            ++u.position;
            if (--u.left == 0 && !Finish(unit, u, error)) return fail();
            break;
        case Wait::Mask:
            u.regs[KVO_VIF_MASK] = words[i];
            ++i;
            ++u.position;
            if (--u.left == 0 && !Finish(unit, u, error)) return fail();
            break;
        case Wait::Row:
        case Wait::Col:
            // Each word takes effect as it arrives. Begin sets left to 4 and rowIndex to 0, so the
            // index stays within the four registers.
            u.regs[(u.wait == Wait::Row ? KVO_VIF_R0 : KVO_VIF_C0) + u.rowIndex++] = words[i];
            ++i;
            ++u.position;
            if (--u.left == 0 && !Finish(unit, u, error)) return fail();
            break;
        }
    }
    return true;
}
