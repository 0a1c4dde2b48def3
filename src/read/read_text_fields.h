// The "Author", "Software" and "Description" texts of a PNG file.
#pragma once

#include "codec/png_codec.h"
#include "records/record_view.h"

// Fills the record's three text fields from the uncompressed text chunks that
// libpng read, in file order: a later chunk with the same keyword wins.
void ReadTextFields(const CPngReadContext& codec, CRecordView& record);
