/*
 * Reads a whole file into memory and writes a whole buffer out again, turning stream failures into
 * unusable-input failures that name the path.
 */
#include "host/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/host_failure.h"

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowUnusable(path, std::string("cannot open: ") + std::strerror(errno));
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) ThrowUnusable(path, "cannot read the file");
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) ThrowUnusable(path, std::string("cannot create: ") + std::strerror(errno));
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // The close flushes what the stream still buffers, so a write that fails only at that point is
  // caught by the test below and not reported as success.
  out.close();
  if (!out) {
    std::remove(path.c_str());
    ThrowUnusable(path, "cannot write the file; the partial file was removed");
  }
}
