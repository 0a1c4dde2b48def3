// The progress line of long work: what it counts, and the pass.
#include "host/files/progress_meter.h"

#include <gtest/gtest.h>

namespace {

// Pass 1 is left out of the line, while pass 3 adds ", pass 3". The last case counts 3000000000
// rows, past the range of a signed 32-bit integer, so both counts must stay 64-bit up to the text.
TEST(ProgressLine, NamesTheLabelTheRowsAndAPassAfterTheFirst) {
  const struct {
    const char* label;
    int64_t done, total;
    int pass;
    const char* line;
  } cases[] = {
      {"writing p.png", 1443, 8000, 1, "fiohost: writing p.png: 1443 of 8000 rows"},
      {"reading a.png", 0, 1, 1, "fiohost: reading a.png: 0 of 1 rows"},
      {"reading i.png", 12, 32, 3, "fiohost: reading i.png: 12 of 32 rows, pass 3"},
      {"reading big.png", 3000000000, 4000000000, 7,
       "fiohost: reading big.png: 3000000000 of 4000000000 rows, pass 7"},
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressLine(c.label, c.done, c.total, c.pass), c.line);
}

}  // namespace
