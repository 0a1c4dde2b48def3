// The "Author", "Software" and "Description" texts of a PNG file.
#pragma once

#include "codec/png_codec.h"
#include "records/record_view.h"

// Fills the record's three text fields from the text chunks that libpng read,
// tEXt, zTXt and iTXt alike, in file order: a later chunk with the same keyword
// wins. tEXt and zTXt hold Latin-1, which the code page extends, and are taken
// as they are; iTXt holds UTF-8, converted to the code page with '?' for what
// it cannot hold.
void ReadTextFields(const CPngReadContext& codec, CRecordView& record);
