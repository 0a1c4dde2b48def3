/*
 * Puts a system error code into words by searching a small constant table, and gives the bare
 * number for a code the table lacks, so that a message always carries some reason.
 */
#include "host/files/file_errors.h"

#include <algorithm>
#include <iterator>

namespace {

struct FileErrorText {
  DWORD error;
  const char* text;
};

constexpr FileErrorText kFileErrorTexts[] = {
    {ERROR_FILE_NOT_FOUND, "no such file"},
    {ERROR_PATH_NOT_FOUND, "no such folder"},
    {ERROR_ACCESS_DENIED, "permission denied"},
    {ERROR_TOO_MANY_OPEN_FILES, "too many open files"},
    {ERROR_NOT_ENOUGH_MEMORY, "not enough memory"},
    {ERROR_DISK_FULL, "the disk is full or the file too large"},
    {ERROR_WRITE_FAULT, "the device could not be written"},
    {ERROR_FILENAME_EXCED_RANGE, "the name is too long"},
};

}  // namespace

std::string DescribeFileError(DWORD error) {
  auto it = std::find_if(std::begin(kFileErrorTexts), std::end(kFileErrorTexts),
                         [error](const FileErrorText& t) { return t.error == error; });
  // A code without an entry, say 1234, comes out as "system error 1234".
  return it != std::end(kFileErrorTexts) ? it->text : "system error " + std::to_string(error);
}
