// The files the host opens itself: its inputs, and the outputs that it or the
// module writes, "-" naming standard output. Every failure names the file and
// says what went wrong in the same words wherever it happens.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/owned_handles.h"

// The output name that means standard output.
constexpr char kStandardOutputName[] = "-";

// The system's reason for a file error, in lower case.
std::string DescribeFileError(DWORD error);

// Opens a file to read; throws an unusable-input failure naming it.
COpenFile OpenInputFile(const std::string& path);

// The whole file; throws an unusable-input failure naming it.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// An output file, created at construction, or standard output. Unless it is
// finished, a regular file is removed again, so that a failure leaves no file
// that looks complete.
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
  // Flushes and closes; throws naming the file when the bytes did not all arrive.
  void Finish();

 private:
  void Flush();
  void WriteThrough(const uint8_t* data, size_t size);

  std::string m_path;
  std::string m_name;
  bool m_standardOutput;
  COpenFile m_file;
  HFILE m_handle = HFILE_ERROR;
  std::vector<uint8_t> m_buffer;
  bool m_finished = false;
};

// Throws when output names the same file as input: the input would be lost.
void RefuseSameFile(const std::string& input, const std::string& output);
