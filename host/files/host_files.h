// The files the host opens itself: its inputs, and the outputs that it or the
// module writes, "-" naming standard input or output. Every failure names the file and
// says what went wrong in the same words wherever it happens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/files/file_errors.h"
#include "host/files/owned_handles.h"
#include "host/files/replacement_file.h"

// The output name that means standard output, and the input name that means
// standard input.
constexpr char kStandardOutputName[] = "-";
constexpr char kStandardInputName[] = "-";

// The name messages use for an input: the path, or "standard input".
std::string InputName(const std::string& path);

// Opens a file to read, from its start; "-" gives standard input, copied
// into a temporary file that has no name and is gone when closed, so that it
// can be sought. Throws an unusable-input failure naming it.
COpenFile OpenInputFile(const std::string& path);

// Standard input to read as it comes, refused when it is a terminal.
HFILE StandardInputToRead();
// Reads up to size bytes of an input, 0 at its end or HFILE_ERROR.
UINT ReadInputPiece(HFILE input, uint8_t* to, UINT size);

// An output file, begun at construction, or standard output. A file is
// written under a temporary name and takes the output's place only when
// Finish succeeds, so that a failure or an interruption leaves the output as
// it was and no other file; a device or a pipe named as the output is
// written in place. Its bytes are an image: a terminal is refused.
class COutputFile {
 public:
  explicit COutputFile(const std::string& path);
  ~COutputFile();
  COutputFile(const COutputFile&) = delete;
  COutputFile& operator=(const COutputFile&) = delete;

  // The name messages use: the path, or "standard output".
  const std::string& Name() const { return m_name; }
  // Where the module writes; bytes given to Write are flushed first.
  HFILE Handle();
  // Buffered; throws naming the file.
  void Write(const uint8_t* data, size_t size);
  // Flushes, closes and puts the file in place; throws naming the file when
  // the bytes did not all arrive.
  void Finish();

 private:
  void Flush();
  void WriteThrough(const uint8_t* data, size_t size);

  std::string m_name;
  std::unique_ptr<CReplacementFile> m_replacement;  // a file in a folder
  COpenFile m_device;                               // a device or pipe
  HFILE m_handle = HFILE_ERROR;
  std::vector<uint8_t> m_buffer;
};

// Throws when output names the same file as input, by another path or a hard
// link: the input would be lost.
void RefuseSameFile(const std::string& input, const std::string& output);
// Throws when output names the module's file, alike: the host would lose it.
void RefuseModuleFile(const std::string& module, const std::string& output);
