// The commands of fiohost. Each parses its own arguments before it loads the
// module, and ends with a CHostFailure when it cannot succeed.
#pragma once

#include <string>
#include <vector>

struct CommandInput {
  std::string modulePath;
  std::vector<std::string> args;
};

void RunFormat(const CommandInput& input);
void RunInfo(const CommandInput& input);
void RunRead(const CommandInput& input);
void RunRows(const CommandInput& input);
void RunWrite(const CommandInput& input);
void RunConvert(const CommandInput& input);
void RunSettings(const CommandInput& input);
void RunProps(const CommandInput& input);
void RunOptions(const CommandInput& input);
