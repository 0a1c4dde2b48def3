// Turns the tokens of a resource script into the resources it defines.
#pragma once

#include <vector>

#include "resource_script.h"
#include "token.h"

namespace fiorc {

// Throws CompileError at the first statement that is not understood.
ResourceScript ParseScript(const std::vector<Token>& tokens);

}  // namespace fiorc
