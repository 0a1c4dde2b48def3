// The input is a private profile file in the Windows directory: read through
// every kind of lookup, then changed by one write and one deletion.
#include <strings.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_environment.h"
#include "platform/win32.h"

namespace {

constexpr char kProfileName[] = "fuzz.ini";
constexpr DWORD kBufferSizes[] = {1, 2, 8, 4096};
constexpr size_t kMaxListedNames = 4;
constexpr char kWrittenKey[] = "FuzzWritten";
constexpr char kWrittenValue[] = "value 1";

// A list of zero-terminated names, ending with an empty one.
std::vector<std::string> SplitNameList(const char* list, DWORD length) {
  std::vector<std::string> names;
  for (DWORD i = 0; i < length && list[i] != '\0';) {
    names.emplace_back(list + i);
    i += static_cast<DWORD>(names.back().size()) + 1;
  }
  return names;
}

// A lookup into buffers of exactly each size; a list's result counts its terminators.
std::string ReadString(const char* section, const char* key) {
  std::string largest;
  for (DWORD size : kBufferSizes) {
    std::vector<char> buffer(size, '\x7f');
    const DWORD length =
        GetPrivateProfileStringA(section, key, "default", buffer.data(), size, kProfileName);
    if (length >= size) ReportBrokenInvariant("GetPrivateProfileStringA overran its buffer");
    if (section != nullptr && key != nullptr && buffer[length] != '\0') {
      ReportBrokenInvariant("GetPrivateProfileStringA left its value unterminated");
    }
    largest.assign(buffer.data(), length);
  }
  return largest;
}

std::vector<std::string> ListNames(const char* section) {
  std::vector<char> buffer(8192);
  const DWORD length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(),
                                                static_cast<DWORD>(buffer.size()), kProfileName);
  return SplitNameList(buffer.data(), length);
}

std::vector<std::string> FirstNames(std::vector<std::string> names) {
  if (names.size() > kMaxListedNames) names.resize(kMaxListedNames);
  return names;
}

// Names compare without regard to case.
bool OccursOnce(const std::vector<std::string>& names, const std::string& name) {
  size_t count = 0;
  for (const std::string& other : names) count += strcasecmp(other.c_str(), name.c_str()) == 0;
  return count == 1;
}

void ReadEverything(const std::vector<std::string>& sections) {
  ReadString(nullptr, nullptr);
  for (const std::string& section : FirstNames(sections)) {
    ReadString(section.c_str(), nullptr);
    for (const std::string& key : FirstNames(ListNames(section.c_str()))) {
      ReadString(section.c_str(), key.c_str());
      GetPrivateProfileIntA(section.c_str(), key.c_str(), -7, kProfileName);
    }
  }
}

// A key written is read back as written, and a deleted key that was there
// once reads as the default.
void WriteAndDelete(const std::string& section, const std::vector<std::string>& keys,
                    bool sectionOnce) {
  if (!WritePrivateProfileStringA(section.c_str(), kWrittenKey, kWrittenValue, kProfileName)) {
    return;
  }
  if (ReadString(section.c_str(), kWrittenKey) != kWrittenValue) {
    ReportBrokenInvariant("a written key does not read back");
  }
  if (keys.empty()) return;
  if (WritePrivateProfileStringA(section.c_str(), keys.front().c_str(), nullptr, kProfileName) &&
      sectionOnce && OccursOnce(keys, keys.front()) &&
      ReadString(section.c_str(), keys.front().c_str()) != "default") {
    ReportBrokenInvariant("a deleted key still reads");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareFuzzEnvironment();
  const std::string path = WindowsDirectoryPath() + "/" + kProfileName;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) ReportBrokenInvariant("cannot write the profile");
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  std::vector<std::string> sections = ListNames(nullptr);
  sections.push_back("PNG");
  ReadEverything(sections);
  WriteAndDelete(sections.front(), ListNames(sections.front().c_str()),
                 OccursOnce(sections, sections.front()));
  ReadEverything(ListNames(nullptr));
  std::remove(path.c_str());
  return 0;
}
