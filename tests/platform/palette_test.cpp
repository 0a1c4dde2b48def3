/*
 * Takes palettes from CreatePalette through reading entries and finding the nearest colour to
 * DeleteObject. PaletteBuilder lays out the variable-length structure that CreatePalette reads,
 * and tables of cases drive the range and distance checks. A test deletes the palettes it creates,
 * and the last one goes on to use a deleted handle to see it refused.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/win32.h"

namespace {

// Set before a call that should fail, so that an error left by an earlier call cannot pass for the
// expected one.
constexpr DWORD kSentinelError = 0xDEADBEEF;

// A LOGPALETTE with room for its entries.
class PaletteBuilder {
 public:
  // LOGPALETTE already contains one entry, so the storage has room for one more than needed, and
  // even an empty list gives a complete structure. Four entries take 8 + 4 * 4 = 24 bytes.
  explicit PaletteBuilder(const std::vector<PALETTEENTRY>& entries, WORD version = 0x300)
      : storage_(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY)) {
    auto* palette = reinterpret_cast<LOGPALETTE*>(storage_.data());
    palette->palVersion = version;
    palette->palNumEntries = static_cast<WORD>(entries.size());
    std::copy(entries.begin(), entries.end(), palette->palPalEntry);
  }
  // The pointer is valid only as long as the builder. A temporary builder lasts to the end of the
  // full expression, which is enough for a direct CreatePalette call.
  const LOGPALETTE* get() const { return reinterpret_cast<const LOGPALETTE*>(storage_.data()); }

 private:
  std::vector<unsigned char> storage_;
};

const std::vector<PALETTEENTRY> kFour = {
    {0, 0, 0, 0}, {255, 255, 255, 0}, {255, 0, 0, 0}, {0, 0, 255, 0}};

// The structure is four single bytes without padding, so comparing memory compares all the fields,
// flags included.
bool SameEntry(const PALETTEENTRY& a, const PALETTEENTRY& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(CreatePalette, RefusesBadPalettes) {
  const PaletteBuilder badVersion(kFour, 0x200);
  const PaletteBuilder empty({});
  for (const LOGPALETTE* bad :
       {static_cast<const LOGPALETTE*>(nullptr), badVersion.get(), empty.get()}) {
    SetLastError(kSentinelError);
    EXPECT_EQ(CreatePalette(bad), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
}

TEST(CreatePalette, KeepsEveryEntry) {
  for (size_t count : {size_t{1}, size_t{16}, size_t{256}}) {
    std::vector<PALETTEENTRY> entries(count);
    for (size_t i = 0; i < count; ++i) {
      // Entry 200 is {200, 55, 100, 0}. Red differs for each index below 256, so a misplaced entry
      // shows.
      entries[i] = {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i / 2), 0};
    }
    HPALETTE palette = CreatePalette(PaletteBuilder(entries).get());
    ASSERT_NE(palette, nullptr) << count;
    EXPECT_LE(reinterpret_cast<uintptr_t>(palette), UINT32_MAX);
    std::vector<PALETTEENTRY> read(count);
    EXPECT_EQ(GetPaletteEntries(palette, 0, static_cast<UINT>(count), read.data()), count);
    for (size_t i = 0; i < count; ++i) EXPECT_TRUE(SameEntry(read[i], entries[i])) << i;
    EXPECT_TRUE(DeleteObject(palette));
  }
}

struct EntriesCase {
  UINT start;
  UINT count;
  UINT copied;
};

TEST(GetPaletteEntries, CopiesWhatLiesInRange) {
  HPALETTE palette = CreatePalette(PaletteBuilder(kFour).get());
  ASSERT_NE(palette, nullptr);
  // With a null buffer the result is the size of the palette, whatever start and count are. With a
  // buffer, as in the {0, 0, 0} case below, a count of 0 gives 0.
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 4u);
  EXPECT_EQ(GetPaletteEntries(palette, 2, 1, nullptr), 4u);
  // The number copied is the smaller of count and 4 - start, so {3, 5} gives 1, and it is 0 once
  // start reaches 4. In the last case start + count does not fit in 32 bits.
  const EntriesCase cases[] = {{0, 4, 4}, {0, 10, 4},  {1, 2, 2}, {3, 5, 1},
                               {4, 1, 0}, {100, 1, 0}, {0, 0, 0}, {UINT32_MAX, UINT32_MAX, 0}};
  const PALETTEENTRY sentinel = {1, 2, 3, 4};
  for (const EntriesCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.count);
    std::vector<PALETTEENTRY> read(8, sentinel);
    EXPECT_EQ(GetPaletteEntries(palette, c.start, c.count, read.data()), c.copied);
    for (UINT i = 0; i < read.size(); ++i) {
      // kFour is indexed only for copied entries, so a start beyond its end does no harm here.
      const PALETTEENTRY& expected = i < c.copied ? kFour[c.start + i] : sentinel;
      EXPECT_TRUE(SameEntry(read[i], expected)) << i;
    }
  }
  EXPECT_TRUE(DeleteObject(palette));
}

struct NearestCase {
  COLORREF color;
  UINT index;
};

TEST(GetNearestPaletteIndex, PicksTheClosestAndTheFirstOfEqualOnes) {
  const std::vector<PALETTEENTRY> entries = {
      {10, 10, 10, 0}, {200, 0, 0, 0}, {0, 0, 200, 0}, {200, 0, 0, 0}, {100, 100, 100, 0}};
  HPALETTE palette = CreatePalette(PaletteBuilder(entries).get());
  ASSERT_NE(palette, nullptr);
  // Distance is the sum of squared differences. RGB(90, 90, 90) is 10^2*3 = 300 from entry 4 but
  // 80^2*3 = 19200 from entry 0. Entries 1 and 3 are equal, so red must give 1.
  const NearestCase
      cases[] =
          {
              {RGB(10, 10, 10), 0},    {RGB(0, 0, 0), 0},    {RGB(255, 0, 0), 1},
              {RGB(0, 0, 255), 2},     {RGB(90, 90, 90), 4}, {RGB(200, 0, 0), 1},
              {RGB(55, 55, 55), 0},  // 45^2*3 from both grey entries: the first wins
              {RGB(255, 255, 255), 4},
          };
  for (const NearestCase& c : cases) {
    EXPECT_EQ(GetNearestPaletteIndex(palette, c.color), c.index) << std::hex << c.color;
  }
  EXPECT_TRUE(DeleteObject(palette));
}

TEST(Palette, BadHandlesFailCleanly) {
  HPALETTE deleted = CreatePalette(PaletteBuilder(kFour).get());
  ASSERT_TRUE(DeleteObject(deleted));
  // This handle is live but of another kind, so the palette calls must check what a handle refers
  // to and not just that it exists.
  HGLOBAL memory = GlobalAlloc(GHND, 4);
  const HPALETTE badHandles[] = {nullptr, deleted, reinterpret_cast<HPALETTE>(memory),
                                 reinterpret_cast<HPALETTE>(~uintptr_t{0})};
  for (HPALETTE bad : badHandles) {
    SCOPED_TRACE(reinterpret_cast<uintptr_t>(bad));
    PALETTEENTRY entry = {};
    SetLastError(kSentinelError);
    EXPECT_EQ(GetPaletteEntries(bad, 0, 1, &entry), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetPaletteEntries(bad, 0, 0, nullptr), 0u);
    EXPECT_EQ(GetNearestPaletteIndex(bad, RGB(1, 2, 3)), CLR_INVALID);
    EXPECT_FALSE(DeleteObject(bad));
  }
  EXPECT_EQ(GlobalSize(memory), 4u) << "DeleteObject left the memory block alone";
  GlobalFree(memory);
}

}  // namespace
