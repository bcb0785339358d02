// Byte layouts of the disc's data files: the pack file, the compiled XML
// image, the chunk table and the run-stream compressed block.
//
// This header holds constants and the conventions they follow only. The tools write these formats and the
// game reads them; each side has its own code built from the layout written
// here, so that a fault in one is not mirrored by the other.
//
// Every multi-byte field is little-endian unless said otherwise. Fields and
// values marked "our choice" are not read by the game's readers; the tools
// write them as given here.
#pragma once

#include <cstdint>

namespace DataFormat {

// ---------------------------------------------------------------- pack file
//
// Layout: header (408 bytes), G group records (116 bytes each), the numbered
// files' record tables, the name index; then the file data. The header and
// the whole directory behind it are read in one piece.
//
// Our choices:
//  * Positions count 2,048-byte sectors from the start of the pack. The
//    directory starts at sector 0 and every file's data starts on a sector
//    boundary, so no file is ever at position 0 (which the lookups treat as
//    "missing"). The largest position, 2,254,438, is the last sector of a
//    dual-layer disc.
//  * Bytes 0-3 hold "PACK", bytes 4-5 the layout version 1; bytes 8-27 and
//    32-35 are zero.
//  * The extension table holds up to 31 of the pack's 1- to 3-character
//    extensions, the most frequent first (ties in byte order); unused
//    entries are zero.
//  * A numbered group is made for a folder and extension whose files are
//    named by decimal numbers without leading zeros forming one unbroken run
//    of at least two numbers.
//  * The skip field points at the next later entry whose shared-prefix count
//    is smaller; when that is further than 65,535 bytes it points at the
//    furthest entry in reach, which shares at least as long a prefix and
//    carries the skip on.
//  * A shared-prefix count is at most 127 (the field's 7 bits); the first
//    entry of each first-character class shares nothing.
namespace Pack {
constexpr std::uint32_t kHeaderSize = 408;

constexpr std::uint32_t kMagicOffset = 0;       // "PACK" (our choice)
constexpr std::uint32_t kVersionOffset = 4;     // 16-bit, 1 (our choice)
constexpr std::uint16_t kVersion = 1;
constexpr std::uint32_t kPositionsFlagOffset = 6;
constexpr std::uint8_t kPositionsFlag = 'P';    // positions may be used
constexpr std::uint32_t kChecksumFlagOffset = 7;
constexpr std::uint8_t kChecksumFlag = 'C';     // entries carry checksums
constexpr std::uint32_t kIndexSizeOffset = 28;  // bytes of the name index
constexpr std::uint32_t kPrefixOffset[2] = {36, 100};
constexpr std::uint32_t kPrefixSize = 64;       // NUL-terminated, lower case
constexpr std::uint32_t kClassOffsetsOffset = 164;
constexpr std::uint32_t kClassCount = 28;       // below 'a', 'a'..'z', above 'z'
constexpr std::uint32_t kExtensionTableOffset = 276;
constexpr std::uint32_t kExtensionCount = 31;   // entry k is written as byte k + 1
constexpr std::uint32_t kExtensionSize = 4;     // NUL-padded, 1 to 3 characters
constexpr std::uint32_t kGroupCountOffset = 400;
constexpr std::uint32_t kRecordTablesSizeOffset = 404;

// Group record.
constexpr std::uint32_t kGroupRecordSize = 116;
constexpr std::uint32_t kGroupExtensionOffset = 0;   // 4 bytes, NUL-terminated
constexpr std::uint32_t kGroupExtensionSize = 4;
constexpr std::uint32_t kGroupFolderOffset = 4;      // 100 bytes, backslashes
constexpr std::uint32_t kGroupFolderSize = 100;
constexpr std::uint32_t kGroupFirstOffset = 104;
constexpr std::uint32_t kGroupLastOffset = 108;
constexpr std::uint32_t kGroupTableOffset = 112;     // from the end of the group records

// Numbered-file record: size, position[, checksum].
constexpr std::uint32_t kRecordSizeWithChecksums = 12;
constexpr std::uint32_t kRecordSizePlain = 8;

// Name index entry: a fixed part of 15 (with checksums) or 11 bytes, then
// the key's bytes from the shared prefix on.
constexpr std::uint32_t kEntryFixedWithChecksums = 15;
constexpr std::uint32_t kEntryFixedPlain = 11;
constexpr std::uint32_t kEntryPositionOffset = 0;    // 24-bit
constexpr std::uint32_t kEntryPrefixOffset = 3;      // bit 7 absent, bits 0-6 shared
constexpr std::uint8_t kEntryAbsentBit = 0x80;
constexpr std::uint8_t kEntryPrefixMask = 0x7f;
constexpr std::uint32_t kEntryStoredOffset = 4;      // key bytes stored here
constexpr std::uint32_t kEntrySkipOffset = 5;        // 16-bit
constexpr std::uint32_t kEntrySizeOffset = 7;        // four single bytes, low first
constexpr std::uint32_t kEntryChecksumOffset = 11;
constexpr std::uint32_t kMaxStoredKeyBytes = 255;
constexpr std::uint32_t kMaxSharedPrefix = 127;
constexpr std::uint32_t kMaxSkip = 0xffff;

constexpr std::uint32_t kSectorSize = 2048;
constexpr std::uint32_t kMaxPosition = 2254438;
constexpr std::uint32_t kMaxPositionField = 0xffffff;  // 24-bit entry field
constexpr std::uint32_t kMaxReadSize = 33554432;
// A name handed to the pack module is at most this long; longer ones are
// refused, so the pack builder refuses them too.
constexpr std::uint32_t kMaxNameLength = 94;
}  // namespace Pack

// ------------------------------------------------------ compiled XML (.cml)
//
// Layout: 16 unread bytes, the string count N, N 4-byte string slots, the N
// NUL-terminated strings, padding to a multiple of 4, the root node.
//
// Our choices:
//  * The 16 unread bytes and the string slots are written as zeros.
//  * The string table holds each element and attribute name once, in the
//    order of first use; values are stored in their nodes.
//  * Every value is written as text (kind 2); a leaf element without text is
//    kind 1. Text of an element is trimmed of leading and trailing white
//    space; attribute values are kept as written.
//  * Every node starts on a multiple of 4 from the start of the image; text
//    is NUL-terminated and padded with zeros to a multiple of 4.
//  * The sibling distance of the last sibling is its own size (the reader
//    does not use it).
//  * A node's children are its attributes in document order, then its child
//    elements in document order.
namespace Cml {
constexpr std::uint32_t kStringCountOffset = 16;
constexpr std::uint32_t kStringSlotsOffset = 20;
constexpr std::uint32_t kMinImageSize = 20;

constexpr std::uint32_t kNodeNameOffset = 0;      // string index
constexpr std::uint32_t kNodeDistanceOffset = 4;  // low 16 bits
constexpr std::uint32_t kNodeDistanceHighOffset = 6;
constexpr std::uint8_t kNodeLastBit = 0x80;       // in byte 6
constexpr std::uint8_t kNodeDistanceHighMask = 0x7f;
constexpr std::uint32_t kNodeFlagsOffset = 7;
constexpr std::uint8_t kFlagAttribute = 0x80;
constexpr std::uint8_t kFlagHasElements = 0x40;
constexpr std::uint8_t kFlagHasAttributes = 0x20;
constexpr std::uint8_t kKindMask = 0x1f;
constexpr std::uint32_t kNodeHeaderSize = 8;
constexpr std::uint32_t kNodeValueOffset = 8;
constexpr std::uint32_t kNodeFirstChildOffset = 12;
constexpr std::uint32_t kMaxDistance = (1u << 23) - 1;

constexpr std::uint8_t kKindNone = 1;
constexpr std::uint8_t kKindText = 2;  // our choice; any kind but 1, 3, 5 is text
constexpr std::uint8_t kKindFloat = 3;
// Binary: a 32-bit byte count directly followed by the bytes.
constexpr std::uint8_t kKindBinary = 4;
constexpr std::uint8_t kKindInt = 5;
}  // namespace Cml

// ------------------------------------------------ chunk table (.cft / .cnk)
//
// The ".cft" is a run of 104-byte entries ended by an entry whose name is
// empty; the ".cnk" holds the resources' bytes back to back in table order.
//
// Our choices: the end entry is all zeros; unused name bytes are zero.
namespace Chunk {
constexpr std::uint32_t kEntrySize = 104;
constexpr std::uint32_t kNameOffset = 0;
constexpr std::uint32_t kNameSize = 96;  // NUL-terminated: at most 95 characters
constexpr std::uint32_t kSizeOffset = 96;
constexpr std::uint32_t kTagOffset = 100;  // four characters in file order
constexpr std::uint32_t kTagSize = 4;
}  // namespace Chunk

// ------------------------------------------------------- run-stream blocks
//
// A 4-byte header (the decompressed size, 24-bit, then one unread byte,
// written as 0), then groups: a flag word (32-bit, most significant byte
// first) and up to 30 items. Bits 31 down to 2 flag the items, the highest
// first: 0 a literal byte, 1 a match of two bytes (most significant first)
// d, of length (d >> (14 - s)) + 3 at distance (d & (16383 >> s)) + 1, where
// s is the flag word's bits 0-1. The data ends when the decompressed size is
// reached; the last group's unused flags are zero.
//
// Our choice: the compressor picks s for each group, the one that covers the
// most data with the group's 30 items.
namespace RunStream {
constexpr std::uint32_t kHeaderSize = 4;
constexpr std::uint32_t kMaxSize = 0xffffff;
constexpr std::uint32_t kItemsPerGroup = 30;
constexpr std::uint32_t kFlagWordSize = 4;
constexpr std::uint32_t kMinMatch = 3;
}  // namespace RunStream

// ------------------------------------------- animation chunk records (.taf)
//
// A record is an 8-byte header and its data. Header word 0: bit 0 group
// flag, bits 1-15 the id, bits 16-31 the count (a group's children, an
// array's elements); word 1: a group's total size with its header, or an
// array's element size. An array occupies 8 + count x element size rounded
// up to a multiple of 8. Plain values are one-element arrays of one word.
//
// The pack tables are arrays in the top-level group 6: each element is a
// 32-bit offset of the record it names (from the start of the file), then
// the NUL-terminated name filling the rest of the element.
//
// Our choices: the table elements are 32 bytes; a clip record is a group
// with id 1 and a skeleton set a group with id 9 (the readers look records
// up through the tables, never by these ids).
//
// Conventions of the skeletons and clips: skeleton space is centimetres
// (the player's hierarchy has scale 100 over offsets in metres; the match
// engine reads bones x 0.01), y is up; a clip faces +z with the body's left
// along +x, so that mirroring is the plane x = 0; a clip's root motion is
// joint 0's channel; card clocks count milliseconds (a clip's rate is its
// frames per 1000 units). The demo's clips are keyed every frame at 50 frames
// per second, so the key used moves on one key per logic frame.
namespace AnimPack {
constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kGroupFlag = 1;
constexpr std::uint32_t kPackTablesId = 6;
constexpr std::uint32_t kAnimNameTableId = 7;
constexpr std::uint32_t kSkeletonSetTableId = 11;
constexpr std::uint32_t kSkeletonSetAnimationsId = 10;  // a group child: one clip record per child
constexpr std::uint32_t kTableElementSize = 32;          // our choice
constexpr std::uint32_t kClipRecordId = 1;               // our choice
constexpr std::uint32_t kSkeletonSetRecordId = 9;        // our choice
// A clip record's children.
constexpr std::uint32_t kClipHeaderId = 2;   // group: frames, looping, rate
constexpr std::uint32_t kClipFramesId = 101;   // u32
constexpr std::uint32_t kClipLoopingId = 102;  // u32, non-zero: loops
constexpr std::uint32_t kClipRateId = 103;     // f32, frames per 1000 time units
constexpr std::uint32_t kClipChannelsId = 33;  // three 96-bit joint masks, then one u16 key entry per frame
constexpr std::uint32_t kClipMaskWords = 9;
// The key table: one u16 entry per frame after the nine mask words. Bits
// 0-13 give the key's data offset in words from the start of the masks;
// bits 14-15 are flags passed on with the key. Keys lie on even frames
// unless the entry of the odd frame (f | 1) has bit 15 set: that stretch is
// keyed every frame. A key's data holds, in joint order of the masks, one
// packed rotation per rotation joint, then three floats per translation
// joint (stored divided by kTranslationScale), then three floats per scale
// joint.
constexpr std::uint32_t kKeyOffsetMask = 0x3fff;
constexpr std::uint32_t kKeyFlagsShift = 14;
constexpr std::uint16_t kEveryFrameBit = 0x8000;
constexpr float kTranslationScale = 10000.0f;
constexpr std::uint32_t kMaskJoints = 96;  // a mask is three 32-bit words
// Event records: arrays in the clip's header group whose id is the event
// id. Elements ascend by frame; each is five words {u32 frame, f32 value,
// 0, 0, u32 kind} (the payload is the last four).
constexpr std::uint32_t kEventElementSize = 20;
constexpr std::uint32_t kEventFrameOffset = 0;
constexpr std::uint32_t kEventValueOffset = 4;
constexpr std::uint32_t kEventKindOffset = 16;
// Our choice: the gait clips' foot plants are event 128, kind 0 the left
// foot and kind 1 the right, value the stride's phase (0 or 0.5).
constexpr std::uint32_t kFootPlantEventId = 128;
constexpr std::uint32_t kFootPlantLeft = 0;
constexpr std::uint32_t kFootPlantRight = 1;
// Our choice: the one-off actions carry event 128 too: kind 1 the kick (the
// foot or head meets the ball), 2 a keeper's catch, 3 his release or parry.
constexpr std::uint32_t kKickEventKind = 1;
constexpr std::uint32_t kCatchEventKind = 2;
constexpr std::uint32_t kReleaseEventKind = 3;
// A sliding tackle's clip marks the slide: event 126 where the sliding foot
// meets the grass and 127 where it leaves it, each in the element layout
// above with the data record id 586 in the third word and its value, the
// sliding ankle's joint + 1, in the fourth.
constexpr std::uint32_t kSlideStartEventId = 126;
constexpr std::uint32_t kSlideEndEventId = 127;
constexpr std::uint32_t kSlideBoneDataId = 586;
constexpr std::uint32_t kEventDataIdOffset = 8;
constexpr std::uint32_t kEventDataOffset = 12;
// A signal clip tells which hand the raised arm is: event 131 at its start,
// kind 0, the hand in the fourth word (1 the left, 0 the right).
constexpr std::uint32_t kHandEventId = 131;
// An empty array in the clip's header group: events of kind 0 are allowed
// (without it a kind-0 event makes the clip unusable for the database).
constexpr std::uint32_t kKindZeroEventsId = 132;
}  // namespace AnimPack

// ------------------------------------------------- group pack (.taf records)
//
// "animation/group-pack.taf": the motion database's actions and clips, in
// the chunk records of the animation pack (the header size, group flag and
// pack-table element layout above hold here too).
//  * Group 6 holds table 12 (the action list: element name = the action's
//    name in the action table, offset = its clip list, a group record 25
//    whose children are the clip groups, count = clip count), table 13 (every
//    clip group by name; the loader may ignore it) and record 27, the
//    value-type table: children 28, each holding a group 29 whose children
//    are one-element arrays with the parameter record id as their id and the
//    value-type code (3 int32, 4 float, 6 two int16) as their u32 value.
//  * An action group (our choice: id 24) holds the clip list 25.
//  * A clip group (our choice: id 23) holds 26 (its name), 20 (records 22:
//    the animation's name, or the names of the clips it is made of), 19
//    (timing values), 18 (parameter values, ids 651-763) and 21 (records 22:
//    the names of the clips that may follow).
//  * Names are arrays of 1-byte elements ending in a NUL; values are
//    one-element arrays of one 4-byte word keyed by their record id
//    (floats, angles in radians, int32, or two int16 as the value type says).
namespace GroupPack {
constexpr std::uint32_t kTableElementSize = 64;  // our choice: names of up to 59 characters
constexpr std::uint32_t kActionListId = 12;
constexpr std::uint32_t kClipTableId = 13;
constexpr std::uint32_t kValueTypesId = 27;
constexpr std::uint32_t kValueTypeSetId = 28;
constexpr std::uint32_t kValueTypeGroupId = 29;
constexpr std::uint32_t kActionGroupId = 24;  // our choice
constexpr std::uint32_t kClipListId = 25;
constexpr std::uint32_t kClipGroupId = 23;    // our choice
constexpr std::uint32_t kClipNameId = 26;
constexpr std::uint32_t kClipPartsId = 20;
constexpr std::uint32_t kNameId = 22;
constexpr std::uint32_t kTimingId = 19;
constexpr std::uint32_t kParamsId = 18;
constexpr std::uint32_t kLinksId = 21;
constexpr std::uint32_t kTypeInt = 3;
constexpr std::uint32_t kTypeFloat = 4;
constexpr std::uint32_t kTypeShortPair = 6;
constexpr std::uint32_t kFirstParamId = 651;
constexpr std::uint32_t kLastParamId = 763;
}  // namespace GroupPack

// ------------------------------------------------------- packed rotations
//
// A 32-bit unit rotation: bits 0-9 the elevation phi = (v / 1023 - 0.5) pi,
// bits 10-20 the azimuth theta = v / 2047 x 2 pi, bits 21-31 the angle
// psi = -v / 2047 x pi. The axis is (cos phi cos theta, sin phi,
// cos phi sin theta) and the quaternion (x, y, z, w) is
// (axis sin(psi / 2), cos(psi / 2)).
namespace PackedRotation {
constexpr std::uint32_t kElevationBits = 10;
constexpr std::uint32_t kAzimuthShift = 10;
constexpr std::uint32_t kAzimuthBits = 11;
constexpr std::uint32_t kAngleShift = 21;
constexpr std::uint32_t kAngleBits = 11;
constexpr float kElevationSteps = 1023.0f;
constexpr float kAzimuthSteps = 2047.0f;
constexpr float kAngleSteps = 2047.0f;
}  // namespace PackedRotation

// ------------------------------------------------------ curve files (.fcv)
//
// "FC3" at 0, u32 curve count n at 4, 8-byte curves from 12: flags (bits
// 0-1 component kind, bits 2-3 axis 0 x, 4 y, 8 z, bit 4 negate), group, u16
// target joint (0-31), u16 key count, u16 first key; then 4-byte keys from
// 12 + 8n: int16 mantissa, int8 exponent, u8 time (byte / 25.5, 0 to 10).
// Curves are ordered by target.
namespace Fcv {
constexpr std::uint32_t kCountOffset = 4;
constexpr std::uint32_t kCurvesOffset = 12;
constexpr std::uint32_t kCurveSize = 8;
constexpr std::uint32_t kKeySize = 4;
constexpr std::uint32_t kMaxTarget = 31;
constexpr float kTimeSteps = 25.5f;
}  // namespace Fcv

// --------------------------------------------------- skeleton hierarchy (.hir)
//
// u16 scale at 0 (multiplies every joint translation), a byte not read, u8
// joint record count N at 3, then N records of 104 bytes: parent name, joint
// name and alias name (12 bytes each, NUL-terminated), sixteen floats of
// the local matrix row by row (row 3 the translation), 4 bytes not read.
// The reader adds a root joint 0; a parent name that matches no joint name
// (or alias) makes the record a child of it. Parents come before children.
//
// Our choice: the bytes not read are written as zeros.
namespace Hir {
constexpr std::uint32_t kHeaderSize = 4;
constexpr std::uint32_t kScaleOffset = 0;
constexpr std::uint32_t kCountOffset = 3;
constexpr std::uint32_t kRecordSize = 104;
constexpr std::uint32_t kParentNameOffset = 0;
constexpr std::uint32_t kJointNameOffset = 12;
constexpr std::uint32_t kAliasNameOffset = 24;
constexpr std::uint32_t kNameSize = 12;
constexpr std::uint32_t kMatrixOffset = 36;
constexpr std::uint32_t kMaxRecords = 126;  // with the root, a 7-bit parent link
}  // namespace Hir

// ------------------------------------------------ match engine tunable files
//
// The compiled XML files that hold the match engine's tunable groups, in the
// order they are searched for a group (a group is taken from the first file
// that has it).
namespace Tunables {
constexpr int kFileCount = 17;
constexpr const char* kFiles[kFileCount] = {
    "Ai/AiAbilityStats.xml",
    "Ai/PassingScript.xml",
    "Ai/BallUserAssessment.xml",
    "Ai/BallUserBrain.xml",
    "Ai/BallUserTactics.xml",
    "Ai/Defending.xml",
    "Ai/Attacking.xml",
    "Ai/Formation.xml",
    "Ai/AttackingFreeKickPassAssessment.xml",
    "Ai/CornerPassAssessment.xml",
    "Ai/cornerzones.xml",
    "Ai/FreeKickZipZones.xml",
    "Ai/GoalKickZipZones.xml",
    "Ai/LongRangeFreeKickPassAssessment.xml",
    "Ai/MidRangeFreeKickPassAssessment.xml",
    "Ai/ThrowInPassAssessment.xml",
    "Ai/RefAssessment.xml",
};
}  // namespace Tunables

// ------------------------------------------- image unit pictures (.ipm)
//
// An intra-coded picture stream in the shape of MPEG's, decoded by the image
// unit's IDEC command into 16 x 16 macroblocks (row by row of macroblocks).
//
// File: a 16-byte header (bytes 0-7 the magic "IPUMOVIE", our choice and not
// read; u16 width at 8, u16 height at 10, u32 picture count at 12, width and
// height multiples of 16), then the pictures. Each picture is:
//  * one control byte: bits 0-1 the intra DC precision p (8 + p bits), bit 2
//    a DCT-type bit per macroblock, bit 4 alternate scan in place of the
//    zig-zag, bit 6 the non-linear quantiser scale; bits 3, 5 and 7 are
//    carried to the unit's control register and change nothing here;
//  * its macroblocks, each led by a 1 bit; a 0 bit ends the picture, then 0
//    bits up to the next byte boundary;
//  * a start code: 00 00 01 B0 between pictures, 00 00 01 B1 after the last.
// A macroblock: with control bit 2, one bit (1: field DCT, the luma blocks
// hold alternate lines); then six 8 x 8 blocks, four luma (top left, top
// right, bottom left, bottom right), Cb, Cr (4:2:0). A block: its DC
// difference from the last block's DC of the same component (reset to
// 128 << p at the start of a picture) as a signed Exp-Golomb code, then AC
// coefficients in scan order as codes ue(run + 1) se(level) (level not 0),
// closed by ue(0). Exp-Golomb codes have at most 31 leading zeros.
// Dequantising is MPEG-2's intra rule with the default intra matrix and the
// command's quantiser scale (code 1 here: 2 linear, 1 non-linear): DC times
// 8 >> p, AC (2 x level x W x scale) / 32, saturated to -2,048..2,047, with
// the mismatch control on coefficient 63.
// Output: RGB32 (1,024 bytes a macroblock, RGBA, alpha 0x80) or RGB16 (512
// bytes, 5:5:5, alpha bit 0) by BT.601 from studio-range Y'CbCr.
namespace Ipm {
constexpr std::uint32_t kHeaderSize = 16;
constexpr char kMagic[8] = {'I', 'P', 'U', 'M', 'O', 'V', 'I', 'E'};
constexpr std::uint32_t kWidthOffset = 8;
constexpr std::uint32_t kHeightOffset = 10;
constexpr std::uint32_t kCountOffset = 12;
constexpr std::uint32_t kStartCodePicture = 0x000001B0u;
constexpr std::uint32_t kStartCodeEnd = 0x000001B1u;
constexpr std::uint8_t kControlDcPrecisionMask = 0x03;
constexpr std::uint8_t kControlDctType = 0x04;
constexpr std::uint8_t kControlAlternateScan = 0x10;
constexpr std::uint8_t kControlNonLinearScale = 0x40;
constexpr int kMaxExpGolombZeros = 31;
constexpr int kBlockCoefficients = 64;
constexpr std::uint32_t kRgb32MacroblockBytes = 1024;
constexpr std::uint32_t kRgb16MacroblockBytes = 512;
constexpr std::uint8_t kRgb32Alpha = 0x80;
// MPEG's default intra matrix, in raster order.
constexpr std::uint8_t kIntraMatrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34, 34, 38,
    22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};
// Scan orders: position k of the scan is raster index kScan[k].
constexpr std::uint8_t kZigZag[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
constexpr std::uint8_t kAlternate[64] = {
    0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
    4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
    52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63};
constexpr std::uint8_t kNonLinearScale[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10, 12,
                                              14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 44,
                                              48, 52, 56, 64, 72, 80, 88, 96, 104, 112};
}  // namespace Ipm

// ------------------------------------------------------- movie (".pss")
//
// An MPEG-2 program stream: packs of 2,048 bytes (MPEG-2 pack header,
// 14 bytes, no stuffing) each holding one PES packet: video on stream 0xE0
// (MPEG-2 video, 25 pictures a second, presentation and decoding times on
// the packet that starts a picture), sound on private stream 1 (0xBD). The
// stream ends with the end code 0x000001B9.
//
// The sound stream's first 40 bytes are its header; the bytes after it are
// 16-bit little-endian samples, the two channels interleaved. Our choices:
// the magic "MVSD"; bytes 16-39 are zero.
namespace Movie {
constexpr std::uint32_t kPackBytes = 2048;
constexpr std::uint32_t kPackHeaderBytes = 14;
constexpr std::uint8_t kVideoStream = 0xE0;
constexpr std::uint8_t kSoundStream = 0xBD;
constexpr int kPicturesPerSecond = 25;
constexpr std::uint32_t kClockHz = 90000;  // time stamps

constexpr std::uint32_t kSoundHeaderBytes = 40;
constexpr char kSoundMagic[4] = {'M', 'V', 'S', 'D'};
constexpr std::uint32_t kSoundMagicOffset = 0;
constexpr std::uint32_t kSoundRateOffset = 4;      // u32, 48,000
constexpr std::uint32_t kSoundChannelsOffset = 8;  // u16, 2
constexpr std::uint32_t kSoundBitsOffset = 10;     // u16, 16
constexpr std::uint32_t kSoundDataOffset = 12;     // u32, sample bytes after the header
constexpr std::uint32_t kSoundRate = 48000;
constexpr std::uint32_t kSoundChannels = 2;
constexpr std::uint32_t kSoundBits = 16;
}  // namespace Movie

// ----------------------------------------------- sound samples (ADPCM)
//
// Sample data, in the sample packs ("MiniPaks", which hold nothing else) and
// in the sound driver's memory: 4-bit ADPCM in blocks of 16 bytes, each
// holding 28 mono samples. Byte 0: the shift (low nibble) and the predictor
// (high nibble); byte 1: the flags; bytes 2-15: the samples' nibbles, two to
// a byte, the low nibble first. A sample is
//   clamp16((signed nibble << 12 >> shift) + (s1 * k0 + s2 * k1 + 32) >> 6)
// with s1, s2 the two samples before it and (k0, k1) the predictor's pair.
// A block with the end flag is a sound's last; with the loop flag too, play
// goes on at the latest block that had the loop-start flag (the sound's first
// block when none had). Our choices: a shift above 12 reads as 12, a
// predictor above 4 as 0. A sound is recorded at pitch x 48,000 / 4,096 Hz:
// pitch 4,096 plays it at 48 kHz.
namespace Adpcm {
constexpr std::uint32_t kBlockBytes = 16;
constexpr int kBlockSamples = 28;
constexpr int kMaxShift = 12;
constexpr int kPredictors = 5;
constexpr int kPredictor[kPredictors][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
constexpr std::uint8_t kFlagEnd = 0x01;
constexpr std::uint8_t kFlagLoop = 0x02;
constexpr std::uint8_t kFlagLoopStart = 0x04;
constexpr std::uint32_t kOutputRate = 48000;
constexpr int kUnityPitch = 4096;
}  // namespace Adpcm
// ------------------------------------------------------------ font (".fnt")
//
// Header: sheet width in texels (a power of two), sheet height, the line
// value, S = width x height / 2 (a multiple of 4). The sheet: 4 bits a texel,
// two texels a byte, low nibble first, rows top to bottom. Then M, the size
// of the metrics block: 256 glyph records of 32 bytes (glyph k for
// character k of code page 1252) and, for kerned fonts, a 224 x 224 matrix
// of signed bytes: entry i x 224 + j is the pair (i + 32, j + 32); 0 is no
// pair, any other k the kerning (k - 1) x 16 in 1/16 pixel.
// A glyph record: the sheet rectangle in 1/16 texel (left, top, right,
// bottom, u16); the sprite's edges from the pen and the baseline (left,
// top, right, bottom, s16): the left and right edges in 1/16 pixel, the top
// and bottom in 1/8 pixel (the text code doubles them); bytes 16-23 zero;
// the advance (s16, 1/16 pixel, less the one pixel that sprite text adds);
// bytes 26-31 zero.
// Our choices (mkfont): the line value is the font's line height in 1/16
// pixel; texel values are the rasteriser's 8-bit coverage >> 4; glyphs are
// packed in rows with one empty texel between them, the sheet as wide as
// the smallest power of two whose packing is no taller than it is wide;
// kerning in whole pixels, a pair of -1 pixel left out (it cannot be held),
// others clamped to -8..+7.
namespace Fnt {
constexpr std::uint32_t kHeaderSize = 16;
constexpr std::uint32_t kWidthOffset = 0;
constexpr std::uint32_t kHeightOffset = 4;
constexpr std::uint32_t kLineOffset = 8;
constexpr std::uint32_t kSheetSizeOffset = 12;
constexpr std::uint32_t kGlyphRecordSize = 32;
constexpr std::uint32_t kGlyphCount = 256;
constexpr std::uint32_t kGlyphBlockSize = kGlyphRecordSize * kGlyphCount;  // 8,192
constexpr std::uint32_t kKerningFirst = 32;
constexpr std::uint32_t kKerningSide = 224;
constexpr std::uint32_t kKerningSize = kKerningSide * kKerningSide;  // 50,176
constexpr std::uint32_t kSheetLeftOffset = 0, kSheetTopOffset = 2, kSheetRightOffset = 4, kSheetBottomOffset = 6;
constexpr std::uint32_t kLeftOffset = 8, kTopOffset = 10, kRightOffset = 12, kBottomOffset = 14;
constexpr std::uint32_t kAdvanceOffset = 24;
constexpr int kMinKerningPixels = -8, kMaxKerningPixels = 7;
}  // namespace Fnt
// ---------------------------------------------------------------- mesh file
//
// A ".prim" file is a run of chunks, each a 16-byte header (a tag of at
// most three characters and its zero, the body size, eight bytes not read)
// and its body, padded with zeros to a multiple of 16 bytes. A "tic" body
// is a sub-mesh: a 32-byte record, then its packets, vertex batches of VIF
// UNPACK records (a command word, NUM elements, zero padding to 16 bytes),
// every batch the same streams in the same order. An "rgb" body is the
// second vertex colours (four bytes each) of a "_2RGBA" sub-mesh, in the
// order its colour streams take them.
//
// Our choices:
//  * Batches hold at most 52 vertices (26 when the game doubles them); a
//    strip that runs on into the next batch starts it with its last two
//    vertices again, and strips inside one batch are parted by the next
//    strip's first two vertices, whose draw flag is clear.
//  * Positions are centimetres; texture coordinates 4.12 fixed point;
//    normals times 127.
//  * The draw flag is bit 0 of the colour's blue byte (the normal's z).
namespace Mesh {
constexpr std::uint32_t kChunkHeaderSize = 16;
constexpr std::uint32_t kChunkTagOffset = 0;
constexpr std::uint32_t kChunkSizeOffset = 4;
constexpr std::uint32_t kSubMeshHeaderSize = 32;
constexpr std::uint32_t kTextureNameSize = 24;   // zero-terminated
constexpr std::uint32_t kTextureIdOffset = 24;   // 16-bit, written by the game
constexpr std::uint32_t kPreparedOffset = 26;    // 16-bit, written by the game
constexpr std::uint32_t kPacketBytesOffset = 28; // 32-bit
constexpr int kBatchVertices = 52;
// UNPACK command bytes of the streams.
constexpr std::uint32_t kUnpackV2_16 = 0x65;  // texture coordinates
constexpr std::uint32_t kUnpackV3_8 = 0x6A;   // normals
constexpr std::uint32_t kUnpackV3_16 = 0x69;  // positions
constexpr std::uint32_t kUnpackV4_8 = 0x6E;   // colours
// Immediate bit of a TOPS-relative unpack; the stream's address below it.
constexpr std::uint32_t kUnpackTopsRelative = 0x8000;
}  // namespace Mesh

// Skinned people meshes.
//
// A hard-skinned mesh file (".hsm", ".sha", "crwd", "mhsm"): a 16-byte
// header {not read, sub-mesh count, flags (bit 0 projected shadow), unit
// scale}, a table of 32-byte sub-mesh records {packet bytes, packet offset
// from the table's end, name (24, zero-terminated)}, then the packets:
// blocks of zero words, an UNPACK code {VU address 16, count 8, format 8}
// and count elements, each block padded to 16 bytes. A batch is the run of
// blocks up to the next one with the batch's first format, at most four.
//
// Our choices for the hard blocks (VU addresses TOPS-relative, moved up one
// quadword by the game):
//  * ST V2-16 (4.12) at 0, the normal V3-8 (x 127, draw flag in bit 0 of
//    z) at 1, the position V4-32 at 2: floats in mesh units in the space of
//    the joint the vertex follows, w the joint's index less one (the
//    skeleton's root matrix is not sent).
//  * Shadow sub-meshes have the position block only, at 0; w holds the
//    joint's index less one, plus 256 for a vertex that closes no triangle.
//  * At most 52 vertices a batch.
//
// A soft-skinned mesh file (".ssm"): a 64-byte header {vertex count c,
// header word, not read, sub-mesh count n, flags, unit scale (float)}, n
// 16-byte sub-mesh descriptors (vertex count at 6 and first vertex at 8, 16
// bits each), the pair records (two vertices each, 80 or 48 bytes by the
// flags), the texture coordinates (V2-16 4.12, four bytes a vertex) and n
// 24-byte names.
//
// Our choices for the soft records: layout 0 (flags 0, 80 bytes): a
// control quadword {joint a0, a1 of the first vertex, b0, b1 of the second,
// then the four weights as bytes of 255}, then per vertex two quadwords of
// floats {position x, y, z, 1} and {normal x, y, z, draw flag 1 or 0} in
// model space; two joints a vertex. Layout 2 (flags 0x21, 48 bytes): per
// vertex four joint bytes and the position (x, y, z) and normal (x, y, z x
// 4096, the draw flag in bit 0 of z) as 16-bit values, position in 1/16
// mesh unit; the middle quadword the eight weights (of 65535). A vertex's
// output is its normal (x 4096, the draw flag kept) then its position (1/16
// mesh unit) as 16-bit triples; vertex counts are multiples of 4. Joint
// references index the skeleton's joints, root 0 included.
namespace HardMesh {
constexpr std::uint32_t kHeaderBytes = 16;
constexpr std::uint32_t kCountOffset = 4;
constexpr std::uint32_t kFlagsOffset = 8;
constexpr std::uint32_t kUnitScaleOffset = 12;
constexpr std::uint32_t kRecordBytes = 32;
constexpr std::uint32_t kNameBytes = 24;
constexpr std::uint32_t kFlagShadow = 1;
constexpr int kMaxBlocksPerBatch = 4;
constexpr int kBatchVertices = 52;
constexpr std::uint32_t kUnpackV2_16 = 0x65;
constexpr std::uint32_t kUnpackV3_8 = 0x6A;
constexpr std::uint32_t kUnpackV4_16 = 0x6D;
constexpr std::uint32_t kUnpackV4_32 = 0x6C;
constexpr std::uint32_t kTopsRelative = 0x8000;
constexpr float kNoDrawJoint = 256.0f;
}  // namespace HardMesh

namespace SoftMesh {
constexpr std::uint32_t kHeaderBytes = 64;
constexpr std::uint32_t kVertexCountOffset = 0;
constexpr std::uint32_t kHeaderWordOffset = 4;
constexpr std::uint32_t kCountOffset = 12;
constexpr std::uint32_t kFlagsOffset = 16;
constexpr std::uint32_t kUnitScaleOffset = 20;
constexpr std::uint32_t kDescriptorBytes = 16;
constexpr std::uint32_t kDescriptorCountOffset = 6;
constexpr std::uint32_t kDescriptorFirstOffset = 8;
constexpr std::uint32_t kNameBytes = 24;
constexpr std::uint32_t kFlagsLayout2 = 0x21;
constexpr std::uint32_t kPairBytes0 = 80;
constexpr std::uint32_t kPairBytes2 = 48;
constexpr float kPositionScale = 16.0f;   // output and layout 2 positions
constexpr float kNormalScale = 4096.0f;   // output and layout 2 normals
}  // namespace SoftMesh

}  // namespace DataFormat

// ------------------------------------------------- network relay frames
//
// What the network kit's relay client and the relay server (tools/gasd)
// send each other over one loopback TCP connection: frames back to back,
// each a 5-byte header and its payload.
//
//   offset 0  u16  payload length (0 to kMaxPayload)
//   offset 2  u8   kind (below)
//   offset 3  u8   peer id: the destination on the way in (kBroadcastId for
//                  every other member), the sender on the way out
//   offset 4  u8   reliable flag (0 or 1)
//   offset 5       payload
//
// A frame whose length passes kMaxPayload, or whose kind is unknown, ends
// the connection. Our choices throughout.
namespace DataFormat::GasFrame {
constexpr std::uint32_t kHeaderBytes = 5;
constexpr std::uint32_t kMaxPayload = 2048;
constexpr std::uint8_t kBroadcastId = 127;
constexpr int kMaxMembers = 15;  // member ids 1-15, 4 bits
enum Kind : std::uint8_t {
    kJoin = 1,      // in: the session password (1-64 bytes of text)
    kWelcome = 2,   // out: peer = the member's id; payload u8 1 when the relay runs in lockstep
    kRefused = 3,   // out: the session is full or the join malformed; the connection closes
    kSystem = 4,    // out: u8 system-message kind, i32 value
    kData = 5,      // in: a message for peer; out: u32 sequence number per receiver, then the message
    kFrame = 6,     // in: u32 the frame this member has finished
    kTick = 7,      // out: u32 the frame every member may now play
    kPing = 8,      // in: u32 token
    kPong = 9,      // out: u32 the token of the ping
    kLeave = 10,    // in: the member leaves the session
};
constexpr std::uint32_t kDataSequenceBytes = 4;
}  // namespace DataFormat::GasFrame

// ------------------------------------------------------- Flash movies (.swf)
//
// Uncompressed SWF: "FWS", the version byte, the file length (u32), the
// frame RECT in twips (20 a pixel), the frame rate (8.8), the frame count
// (u16), then tags (u16 code << 6 | length, a length of 63 followed by a
// u32 length). The menus' movies are written by mkswf from a description
// of ours; the reader refuses "CWS" (compressed) movies.
//
// Our choices: version 6; shapes are DefineShape3 (RGBA colours); bitmaps
// are DefineBitsLossless placeholders of 1 x 1 (format 5, the pixel in a
// stored zlib block), since the menus take a bitmap's pixels from their
// pictures by the name the reader gives it; gradients have two records
// (ratios 0 and 255) and an identity matrix; bitmap fills are clipped
// (type 0x41) with a matrix of 20 (one texel a pixel). Every style change
// mkswf writes carries a move-to, so that a fill is closed with the style
// it was drawn with; outlines are authored with two edges or more.
namespace DataFormat::Swf {
constexpr const char* kSignature = "FWS";
constexpr std::uint8_t kVersion = 6;
constexpr int kTwipsPerPixel = 20;
constexpr const char* kGrammar =
    "The description, one statement a line ('#' starts a comment; units are pixels):\n"
    "  movie WIDTH HEIGHT RATE           the first line: frame size and frames a second\n"
    "  bitmap ID                         a 1 x 1 placeholder bitmap\n"
    "  shape ID X0 Y0 X1 Y1              a shape with its bounds, up to \"end\":\n"
    "    fill solid R G B A                fill styles (numbered from 1), before the first move\n"
    "    fill gradient R G B A R G B A     a two-colour gradient\n"
    "    fill bitmap ID                    a bitmap fill\n"
    "    line WIDTH R G B A                line styles (numbered from 1)\n"
    "    move X Y [fill N] [line N]        a style change with a move-to (0 selects none)\n"
    "    edge DX DY                        a straight edge (horizontal, vertical or general)\n"
    "    curve CX CY AX AY                 a curved edge: control delta, then anchor delta\n"
    "  end\n"
    "  sprite ID FRAMES                  a sprite whose timeline runs up to \"end\"\n"
    "  place DEPTH [id ID] [move] [matrix SX SY R0 R1 TX TY]\n"
    "        [cxform RM GM BM AM RA GA BA AA] [name N] [clip D]\n"
    "                                    a placement (multipliers 256 = 1.0)\n"
    "  remove DEPTH                      removes a placement\n"
    "  label TEXT                        labels the frame\n"
    "  action play | stop | goto FRAME   a frame action\n"
    "  show                              ends the frame\n";
}  // namespace DataFormat::Swf
