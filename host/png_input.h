// A PNG file opened by the host and described by the module's tfDLLGetFileData,
// and its image read through tfDLLFileRead.
#pragma once

#include <string>

#include "host/host_rows.h"
#include "host/module_loader.h"
#include "host/owned_handles.h"

struct CInspectedFile {
  std::string path;
  COpenFile file;
  COwnedGlobal record;
  COwnedPalette palette;  // the record's palette, the host's once the module made it
};

// Opens the file and has the module describe it; the host fills filePath and
// fileSize as a host does. Throws: cannot open (2), not readable by the module (1).
CInspectedFile InspectFile(const CFioModule& module, const std::string& path);

// What the record says of the image's rows.
struct ImageShape {
  uint32_t dataType;
  int32_t bitsPerPixel, width, height;
  bool hasAlpha, interlaced;
};
ImageShape ReadImageShape(const CInspectedFile& input);

// Puts the file back at its start for the module's next read.
void RewindFile(const CInspectedFile& input);

// The finished image, the last delivery of every row kept. Throws when the
// record does not describe an image the host can hold (2), or when the module
// refuses or stops before the last row (1).
HostRows ReadImageRows(const CFioModule& module, const CInspectedFile& input);

// The text of a Win32 file error, for messages.
std::string DescribeFileError(DWORD error);
