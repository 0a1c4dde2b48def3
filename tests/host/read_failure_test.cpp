// How fiohost reports a read that the module stopped short: the system's cause
// where the last error names one and the folder shows it, else what the
// module's result says.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/host_failure.h"
#include "host/module/png_input.h"
#include "support/temp_directory.h"

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace {

// The message CheckReadEnd gives, or "" when it accepts the read.
std::string ReadEndMessage(const ReadResult& result, bool reachedLastRow) {
  // Only the path is set, and it becomes the "x.png: " in front of each expected message.
  CInspectedFile input;
  input.path = "x.png";
  try {
    CheckReadEnd(input, result, reachedLastRow);
  } catch (const CHostFailure& failure) {
    // A refusal must also carry this exit status. EXPECT does not stop the helper, so the message
    // is still returned for the caller to compare.
    EXPECT_EQ(failure.Status(), kExitRefused);
    return failure.what();
  }
  return "";
}

// Each ReadResult pairs the module's result with the last error. Reaching the last row outweighs a
// leftover error: {1, ERROR_DISK_FULL} is accepted then, but reported as a full disk when rows are
// missing. Where the error names no cause that holds, the result picks the text: 0 gives "could
// not read the image", 1 gives "ended before the last row".
TEST(ReadEnd, NamesTheCauseTheLastErrorGivesAndNoStaleOne) {
  CTempDirectory tmp;
  const std::string folder = tmp.Path().string();
  struct Case {
    const char* name;
    std::string tmpFolder;
    ReadResult result;
    bool reachedLastRow;
    std::string message;
  } cases[] = {
      {"a complete read", folder, {1, NO_ERROR}, true, ""},
      {"a complete read after a failed call", folder, {1, ERROR_DISK_FULL}, true, ""},
      {"a full disk",
       folder,
       {1, ERROR_DISK_FULL},
       false,
       "x.png: the module's temporary file in " + folder +
           " could not grow: no space left on device"},
      {"a full disk, refused",
       folder,
       {0, ERROR_DISK_FULL},
       false,
       "x.png: the module's temporary file in " + folder +
           " could not grow: no space left on device"},
      {"a write fault",
       folder,
       {0, ERROR_WRITE_FAULT},
       false,
       "x.png: the module's temporary file in " + folder +
           " could not grow: the device could not be written"},
      {"a folder looked for on the way",
       folder,
       {0, ERROR_PATH_NOT_FOUND},
       false,
       "x.png: the module could not read the image"},
      {"a writable folder",
       folder,
       {1, ERROR_ACCESS_DENIED},
       false,
       "x.png: the module's read ended before the last row"},
      {"an error of the input",
       folder,
       {0, ERROR_FILE_NOT_FOUND},
       false,
       "x.png: the module could not read the image"},
      {"the module's row memory",
       folder,
       {0, ERROR_NOT_ENOUGH_MEMORY},
       false,
       "x.png: the module has not enough memory for the rows of its image: it holds at most "
       "1074 MB of rows"},
      {"no error",
       folder,
       {1, NO_ERROR},
       false,
       "x.png: the module's read ended before the last row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // This comes before the check because the disk messages name the temporary folder, which is
    // not part of the arguments.
    CTempDirectory::PointTmpAt(c.tmpFolder);
    EXPECT_EQ(ReadEndMessage(c.result, c.reachedLastRow), c.message);
  }
}

#ifndef _WIN32
// A file-size limit fails a write as a full disk does: both are named.
TEST(ReadEnd, NamesAFileSizeLimitWithTheFullDisk) {
  CTempDirectory tmp;
  struct rlimit before;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  // Only the soft limit is lowered. The hard limit keeps its value, so the process may raise the
  // soft one again without privileges.
  struct rlimit limited = before;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  // Nothing is written here: the error is passed in, and the 4096 in the message can only come
  // from the limit in force during this call.
  std::string message = ReadEndMessage({0, ERROR_DISK_FULL}, false);
  // The limit holds for the whole process, so it is lifted before the comparison, whose failure
  // output may itself go to a file.
  setrlimit(RLIMIT_FSIZE, &before);
  EXPECT_EQ(message, "x.png: the module's temporary file in " + tmp.Path().string() +
                         " could not grow: no space left on device or the file size limit of "
                         "4096 bytes reached");
}
#endif

}  // namespace
