// A PNG file opened by the host and described by the module's tfDLLGetFileData,
// and its image read through tfDLLFileRead.
#pragma once

#include <string>

#include "host/images/host_rows.h"
#include "host/module/module_loader.h"
#include "host/files/owned_handles.h"
#include "host/module/row_transfer.h"

struct CInspectedFile {
  std::string path;  // as messages name it: "standard input" for "-"
  COpenFile file;
  COwnedGlobal record;
  COwnedPalette palette;  // the record's palette, the host's once the module made it
};

// Opens the file ("-": standard input) and has the module describe it; the
// host fills filePath and fileSize as a host does. Throws: cannot open (2),
// not readable by the module (1).
CInspectedFile InspectFile(const CFioModule& module, const std::string& path);

// What the record says of the image's rows, checked: a positive size whose
// colour rows fit, at the bits per pixel of its data type. Throws (2) otherwise.
struct ImageShape {
  uint32_t dataType;
  int32_t bitsPerPixel, width, height;
  bool hasAlpha, interlaced;
  size_t colorRowBytes;

  // Colour deliveries of the whole read: one per row and pass.
  int64_t ColorDeliveries() const { return int64_t{height} * (interlaced ? kInterlacePasses : 1); }
};
ImageShape ReadImageShape(const CInspectedFile& input);

// "reading its image of W x H pixels", as messages name a read's memory.
std::string ReadingName(const ImageShape& shape);

// Decides, before any row is taken, whether the read can be had: throws (2)
// when what the host holds of it, hostBytes, is more than the machine holds,
// and (1) when the file's image data is too short to carry the rows its header
// promises, naming its fault; so that a header of any size costs nothing.
void CheckReadFits(const CInspectedFile& input, const ImageShape& shape, uint64_t hostBytes);

// Has the module read the file from its start; returns its result.
ReadResult ReadFromStart(const CFioModule& module, const CInspectedFile& input,
                         uint32_t channelMask, CRowReceiver& receiver);

// Throws (1) when the module refused the image (a result of 0 or less) or when
// its rows stopped before the last one, with the system's cause where the
// last error names one.
void CheckReadEnd(const CInspectedFile& input, const ReadResult& result, bool reachedLastRow);

// The finished image, the last delivery of every row kept.
HostRows ReadImageRows(const CFioModule& module, const CInspectedFile& input);
