// Texts of the dialogs built from format strings of the resource module.
#pragma once

#include <cstddef>
#include <initializer_list>

// Writes format into output with its "%d", "%i" and "%s" placeholders replaced,
// in order, by values, and "%%" by "%". The format comes from a resource
// module, so it is never given to printf: any other '%' stays as it is, and a
// placeholder without a value becomes empty. The text is cut to fit.
void ExpandPlaceholders(const char* format, std::initializer_list<const char*> values, char* output,
                        size_t size);

// Loads string id through the resource instance and expands it as above; an
// empty text when the string is missing.
void FormatModuleString(unsigned id, std::initializer_list<const char*> values, char* output,
                        size_t size);
