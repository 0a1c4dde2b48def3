// Shortening of a path for a narrow field: the root, "...", and as many of the
// last directories as fit before the file name.
#pragma once

// The separator and the length of the root that stays at the front: "C:\" on
// Windows, "/" elsewhere.
#ifdef _WIN32
constexpr char kPathSeparator = '\\';
constexpr int kPathRootLength = 3;
#else
constexpr char kPathSeparator = '/';
constexpr int kPathRootLength = 1;
#endif

constexpr int kLongestPath = 260;

// Shortens text in place to at most limit characters (a limit above 260 counts
// as 260) by putting "..." and a separator after the root and leaving out the
// first directories. A text that cannot be made shorter this way stays as it is.
void ShortenPath(char* text, int limit);
