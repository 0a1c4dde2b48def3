// ShortenPath on paths of this system's separator, and the placeholder
// expansion of the dialogs' resource texts.
#include "ui/shorten_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ui/resource_text.h"

namespace {

std::string Shortened(const std::string& path, int limit) {
  std::vector<char> text(path.size() + 16, '#');
  std::memcpy(text.data(), path.c_str(), path.size() + 1);
  ShortenPath(text.data(), limit);
  EXPECT_LE(std::strlen(text.data()), path.size()) << "never longer than the path: " << path;
  EXPECT_EQ(text[path.size() + 1], '#') << "nothing written past the path: " << path;
  return text.data();
}

struct PathCase {
  const char* path;
  int limit;
  const char* shown;
};

#ifdef _WIN32
const PathCase kPathCases[] = {
    {"c:\\images\\holiday\\beach\\sunset.png", 30, "c:\\...\\beach\\sunset.png"},
    {"d:\\photos\\2024\\summer\\trip\\img_0001.png", 30, "d:\\...\\trip\\img_0001.png"},
    {"c:\\pictures\\archive\\x.png", 30, "c:\\pictures\\archive\\x.png"},
    {"C:\\Images\\Holiday\\Beach\\Sunset.png", 30, "C:\\...\\Beach\\Sunset.png"},
    // A slash is no separator of the shortening on Windows.
    {"c:/images/holiday/beach/sunset-at-night.png", 30,
     "c:/images/holiday/beach/sunset-at-night.png"},
};
#else
const PathCase kPathCases[] = {
    // At most the limit: whole.
    {"/pictures/archive/x.png", 30, "/pictures/archive/x.png"},
    {"/home/ann/pictures/holiday.png", 30, "/home/ann/pictures/holiday.png"},
    // The first directories give way, as many as needed.
    // The root "/" stands where Windows keeps "C:\", so the head is "/.../".
    {"/images/holiday/beach/sunset.png", 30, "/.../holiday/beach/sunset.png"},
    {"/images/holiday/beach/sunset.png", 25, "/.../beach/sunset.png"},
    {"/photos/2024/summer/trip/img_0001.png", 30, "/.../summer/trip/img_0001.png"},
    {"/home/ann/pictures/holidays.png", 30, "/.../ann/pictures/holidays.png"},
    {"/a/b/c/d/e/f/g/h/i/j/k/l/m/n/o/p.png", 30, "/.../f/g/h/i/j/k/l/m/n/o/p.png"},
    // Every directory gone and still too long: the root, "..." and the name,
    // or the path as it is when that is no shorter.
    {"/directory/a-file-name-that-is-much-longer-than-the-field.png", 30,
     "/.../a-file-name-that-is-much-longer-than-the-field.png"},
    {"/dir/a-file-name-that-is-much-longer-than-the-field.png", 30,
     "/dir/a-file-name-that-is-much-longer-than-the-field.png"},
    // Nothing that shortening could remove: as it is.
    {"/a-file-name-that-is-much-longer-than-the-field.png", 30,
     "/a-file-name-that-is-much-longer-than-the-field.png"},
    {"a-relative-name-without-any-separator-at-all.png", 30,
     "a-relative-name-without-any-separator-at-all.png"},
    // A backslash is an ordinary character of a name here.
    {"C:\\Images\\Holiday\\Beach\\Sunset.png", 30, "C:\\Images\\Holiday\\Beach\\Sunset.png"},
    {"/images\\holiday\\beach/sunset.png", 30, "/.../sunset.png"},
    {"/images\\holiday/beach\\sunset/x.png", 30, "/.../beach\\sunset/x.png"},
    {"/a/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 30, "/a/xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"},
    // A limit above 260 counts as 260; a limit of 0 shortens all it can.
    {"/images/holiday/beach/sunset.png", 1000, "/images/holiday/beach/sunset.png"},
    {"/images/holiday/beach/sunset.png", 0, "/.../sunset.png"},
    {"/images/holiday/beach/sunset.png", -5, "/.../sunset.png"},
};
#endif

TEST(ShortenPathTest, LeavesOutTheFirstDirectories) {
  for (const PathCase& c : kPathCases) EXPECT_EQ(Shortened(c.path, c.limit), c.shown) << c.path;
}

TEST(ShortenPathTest, CountsALimitAbove260As260) {
#ifdef _WIN32
  const std::string root = "c:\\";
#else
  const std::string root = "/";
#endif
  const std::string separator(1, kPathSeparator);
  std::string path = root;
  while (path.size() < 270) path += "dir" + separator;
  path += "name.png";
  const std::string shown = Shortened(path, 100000);
  EXPECT_LE(shown.size(), 260u);
  EXPECT_EQ(shown.substr(0, root.size() + 4), root + "..." + separator);
  EXPECT_EQ(shown.substr(shown.size() - 9), separator + "name.png");
}

TEST(ExpandPlaceholdersTest, ReplacesOnlyItsOwnPlaceholders) {
  const struct {
    const char* format;
    std::initializer_list<const char*> values;
    const char* text;
  } cases[] = {
      {"%s KB", {"1,024"}, "1,024 KB"},
      {"%d Pixels/Inch", {"72"}, "72 Pixels/Inch"},
      {"R:%i G:%i B:%i  ", {"255", "0", "128"}, "R:255 G:0 B:128  "},
      {"100%% %s", {"x"}, "100% x"},
      {"%n%x%08d %s", {"a", "b"}, "%n%x%08d a"},
      {"%s and %s", {"one"}, "one and "},
      {"trailing %", {}, "trailing %"},
      {"", {"unused"}, ""},
  };
  for (const auto& c : cases) {
    char text[64];
    ExpandPlaceholders(c.format, c.values, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.format;
  }
  char small[4];
  ExpandPlaceholders("%s KB", {"1,024"}, small, sizeof small);
  EXPECT_STREQ(small, "1,0");
}

}  // namespace
