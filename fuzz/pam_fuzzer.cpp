// The input is a PAM or binary PNM file for the host's parser; what parses
// formats as PAM and parses again to the same image. Read a row at a time from
// a source that hands it out in pieces of 1 to 7 bytes, as a pipe may, the
// file gives the same samples, or the same problem, as parsed whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "fuzz_environment.h"
#include "host/host_failure.h"
#include "host/images/pam_image.h"

namespace {

// Images of more samples than this are not read again in rows.
constexpr uint64_t kMaxRowReadSamples = 16 * 1024 * 1024;

bool SameImage(const PnmImage& a, const PnmImage& b) {
  return a.kind == b.kind && a.width == b.width && a.height == b.height && a.samples == b.samples;
}

// The file read a row at a time into image; the problem, or "". Sets tooLarge
// instead for an image beyond kMaxRowReadSamples.
std::string ReadInRows(std::span<const uint8_t> file, PnmImage* image, bool* tooLarge) {
  size_t offset = 0, turn = 0;
  CByteStream stream([&](uint8_t* data, size_t size) {
    const size_t part = std::min({size, file.size() - offset, 1 + turn++ % 7});
    if (part != 0) std::memcpy(data, file.data() + offset, part);
    offset += part;
    return part;
  });
  try {
    CPnmReader reader(stream);
    *tooLarge = uint64_t{reader.Height()} * reader.RowSamples() > kMaxRowReadSamples;
    if (*tooLarge) return "";
    image->kind = reader.Kind();
    image->width = reader.Width();
    image->height = reader.Height();
    image->samples.resize(reader.RowSamples() * reader.Height());
    for (size_t y = 0; y < reader.Height(); ++y) {
      reader.ReadRow(image->samples.data() + y * reader.RowSamples());
    }
    return "";
  } catch (const CInputProblem& problem) {
    return problem.what();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> file(data, size);
  PnmImage image;
  std::string problem;
  try {
    image = ParsePnm(file);
  } catch (const CInputProblem& refused) {
    problem = refused.what();
  }
  PnmImage inRows;
  bool tooLarge = false;
  const std::string rowProblem = ReadInRows(file, &inRows, &tooLarge);
  // Parsed whole, an image too large for memory is refused before its rows.
  if (!tooLarge && problem != "image too large") {
    if (rowProblem != problem) ReportBrokenInvariant("read in rows, the file has another problem");
    if (problem.empty() && !SameImage(image, inRows)) {
      ReportBrokenInvariant("read in rows, the file gives another image");
    }
  }
  if (!problem.empty()) return 0;
  if (image.samples.size() != image.PixelCount() * ChannelCount(image.kind)) {
    ReportBrokenInvariant("the parsed samples do not match the image's size");
  }
  const std::vector<uint8_t> pam = FormatPam(image);
  PnmImage again;
  try {
    again = ParsePnm(pam);
  } catch (const CInputProblem&) {
    ReportBrokenInvariant("a formatted PAM does not parse");
  }
  if (!SameImage(image, again)) ReportBrokenInvariant("a formatted PAM parses to another image");
  return 0;
}
