// The FormatInfoRecord and FileDataRecord layouts, byte for byte.
#pragma once

#include "records/record_view.h"

namespace FormatInfo {
// Tail starts at 94 and is 18 wide, which ends the record at 112.
constexpr SIZE_T kSize = 112;
using InfoVersion = RecordField<uint16_t, 0>;
using InfoVersion2 = RecordField<uint16_t, 2>;
using PresetLong4 = RecordField<int32_t, 4>;
using PresetLong8 = RecordField<int32_t, 8>;
using PresetLong12 = RecordField<int32_t, 12>;
using PresetLong16 = RecordField<int32_t, 16>;
using PresetLong20 = RecordField<int32_t, 20>;
using PresetLong24 = RecordField<int32_t, 24>;
using Extension = TextField<28, 4>;
using FormatName = TextField<32, 48>;
using PresetLong80 = RecordField<int32_t, 80>;
using PresetLong84 = RecordField<int32_t, 84>;
using PresetLong88 = RecordField<int32_t, 88>;
using PresetWord92 = RecordField<uint16_t, 92>;
using Tail = TextField<94, 18>;  // unused, zero

// Turns a list of field types into an array of extents in the order given: InfoVersion2 becomes
// {2, 2}.
template <class... F>
constexpr FieldExtent kLayout[] = {{F::offset, F::width}...};
// Each field must start where the one before it ends: FormatName covers 32 to 79, so PresetLong80
// starts at 80. A field that is moved, resized or left out of the list stops the build.
static_assert(TilesRecord(kLayout<InfoVersion, InfoVersion2, PresetLong4, PresetLong8, PresetLong12,
                                  PresetLong16, PresetLong20, PresetLong24, Extension, FormatName,
                                  PresetLong80, PresetLong84, PresetLong88, PresetWord92, Tail>,
                          kSize));
}  // namespace FormatInfo

namespace FileData {
// Interlaced, the last field, starts at 2792 and takes 4 bytes. EscapeTransparency refuses a block
// smaller than this.
constexpr SIZE_T kSize = 2796;
using HostLong0 = TextField<0, 4>;
using FilePath = TextField<4, 260>;
using AuthorText = TextField<264, 4>;
using SoftwareText = TextField<268, 41>;
using DescriptionText = TextField<309, 251>;
using PresetWord560 = RecordField<uint16_t, 560>;
using PresetWord562 = RecordField<uint16_t, 562>;
using PresetLong564 = RecordField<int32_t, 564>;
using FileSize = RecordField<uint32_t, 568>;
using Readable = RecordField<int32_t, 572>;
using PresetLong576 = RecordField<int32_t, 576>;
using PresetLong580 = RecordField<int32_t, 580>;
using PresetLong584 = RecordField<int32_t, 584>;
using BitsPerPixel = RecordField<int32_t, 588>;
using Width = RecordField<int32_t, 592>;
using Height = RecordField<int32_t, 596>;
using XResolution = RecordField<int32_t, 600>;
using YResolution = RecordField<int32_t, 604>;
using DataType = RecordField<uint32_t, 608>;
using Palette = RecordField<uint32_t, 612>;
using PresetLong616 = RecordField<int32_t, 616>;
using HostArea620 = TextField<620, 28>;
using PresetBlock648 = TextField<648, 16>;
using HostArea664 = TextField<664, 18>;
using PresetWord682 = RecordField<uint16_t, 682>;
using ExtensionSize = RecordField<int32_t, 684>;
using HostLong688 = TextField<688, 4>;
using PresetLong692 = RecordField<int32_t, 692>;
using PresetLong696 = RecordField<int32_t, 696>;
using HostLong700 = TextField<700, 4>;
using PresetLong704 = RecordField<int32_t, 704>;
using PresetLong708 = RecordField<int32_t, 708>;
using HasAlpha = RecordField<int32_t, 712>;
using TransparentColorValid = RecordField<uint8_t, 716>;
using TransparentRed = RecordField<uint8_t, 717>;
using TransparentGreen = RecordField<uint8_t, 718>;
using TransparentBlue = RecordField<uint8_t, 719>;
using HostArea720 = TextField<720, 16>;
using Transparency = TextField<736, 2056>;  // the TransparencyTable, see below
using Interlaced = RecordField<int32_t, 2792>;

// The bytes from the transparency table to the end of the record.
constexpr int32_t kExtensionSize = 2060;

template <class... F>
constexpr FieldExtent kLayout[] = {{F::offset, F::width}...};
// A new field must be added to this list too, at its place by offset. The single bytes count as
// well: HasAlpha ends at 716, the four TransparentColor bytes fill 716 to 719, and HostArea720
// follows.
static_assert(TilesRecord(
    kLayout<HostLong0, FilePath, AuthorText, SoftwareText, DescriptionText, PresetWord560,
            PresetWord562, PresetLong564, FileSize, Readable, PresetLong576, PresetLong580,
            PresetLong584, BitsPerPixel, Width, Height, XResolution, YResolution, DataType, Palette,
            PresetLong616, HostArea620, PresetBlock648, HostArea664, PresetWord682, ExtensionSize,
            HostLong688, PresetLong692, PresetLong696, HostLong700, PresetLong704, PresetLong708,
            HasAlpha, TransparentColorValid, TransparentRed, TransparentGreen, TransparentBlue,
            HostArea720, Transparency, Interlaced>,
    kSize));
// 2796 - 736 = 2060: the table's 2056 bytes and the 4 of Interlaced behind it.
static_assert(kSize - Transparency::offset == kExtensionSize);
}  // namespace FileData

// The TransparencyTable inside a FileDataRecord; offsets are from the record's start.
namespace TransparencyTable {
constexpr SIZE_T kOffset = FileData::Transparency::offset;
// The room for entries, whatever Count says; an index has to be checked against both.
constexpr int32_t kEntryCount = 256;
// Four bytes of color and one of opacity; the accessors below leave the other three alone.
constexpr SIZE_T kEntrySize = 8;
using Count = RecordField<int32_t, kOffset + 0>;
using ColorCount = RecordField<int32_t, kOffset + 4>;
// Entries begin at 744, after Count and ColorCount.
constexpr SIZE_T kEntriesOffset = kOffset + 8;
// 744 + 256 * 8 = 2792 = 736 + 2056, so the last entry ends exactly where Interlaced begins.
static_assert(kEntriesOffset + kEntryCount * kEntrySize == kOffset + FileData::Transparency::width);

// Entry 3 is at 744 + 24 = 768. The index must already be checked: -1 would give 736, which is
// Count, and 256 would give 2792, which is Interlaced. Both lie inside the record, so the view's
// own bounds check would let them through.
inline SIZE_T EntryColorOffset(int32_t index) { return kEntriesOffset + kEntrySize * index; }
// The opacity byte follows the four color bytes: 772 for entry 3.
inline SIZE_T EntryOpacityOffset(int32_t index) { return EntryColorOffset(index) + 4; }

inline COLORREF GetEntryColor(const CRecordView& record, int32_t index) {
  // Reads 0 when the block is too short to hold the entry, which looks the same as a stored color
  // of 0.
  return record.GetAt<uint32_t>(EntryColorOffset(index));
}
inline BYTE GetEntryOpacity(const CRecordView& record, int32_t index) {
  return record.GetAt<uint8_t>(EntryOpacityOffset(index));
}
// Changes the entry in place and leaves Count as it is, so it cannot lengthen the table. Each
// write is dropped on its own if it would fall outside the block.
inline void SetEntry(CRecordView& record, int32_t index, COLORREF color, BYTE opacity) {
  record.SetAt<uint32_t>(EntryColorOffset(index), color);
  record.SetAt<uint8_t>(EntryOpacityOffset(index), opacity);
}
}  // namespace TransparencyTable
