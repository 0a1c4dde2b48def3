// The input is a PAM or binary PNM file for the host's parser; what parses
// formats as PAM and parses again to the same image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz_environment.h"
#include "host/host_failure.h"
#include "host/images/pam_image.h"

namespace {

bool SameImage(const PnmImage& a, const PnmImage& b) {
  return a.kind == b.kind && a.width == b.width && a.height == b.height && a.samples == b.samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PnmImage image;
  try {
    image = ParsePnm(std::span<const uint8_t>(data, size));
  } catch (const CInputProblem&) {
    return 0;
  }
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
