// The transparency of a PNG image into a FileDataRecord.
#pragma once

#include "codec/png_codec.h"
#include "records/record_view.h"

// Fills the record's TransparencyTable from the valid tRNS chunk, and the
// transparent colour fields when the image has one fully transparent colour,
// in the values that FileRead delivers for that colour's pixels.
void ReadTransparency(CRecordView& record, const CPngReadContext& codec);
