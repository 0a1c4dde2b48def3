// The logical palette of an indexed PNG image.
#pragma once

#include "codec/png_codec.h"
#include "platform/win32.h"

// A new palette with the PLTE entries of a palette image (colour type 3), or 0
// for any other image or one without a valid PLTE: a suggested palette in an
// RGB image is not reported. A CException when the palette cannot be made.
HPALETTE MakeLogicalPalette(const CPngReadContext& codec);
