/*
 * Builds dialog texts by loading a format string and replacing its placeholders with ready-made
 * strings. Every piece goes through Append, which cuts at the end of the buffer and keeps the text
 * terminated.
 */
#include "ui/resource_text.h"

#include <cstring>

#include "frame/resource_module.h"

namespace {

// Appends text to output[0..size) at *length, keeping a terminator.
void Append(const char* text, size_t count, char* output, size_t size, size_t* length) {
  // Needs a size of at least 1 and a length below it, or the subtraction wraps.
  const size_t room = size - 1 - *length;
  const size_t n = count < room ? count : room;
  std::memcpy(output + *length, text, n);
  *length += n;
  output[*length] = '\0';
}

bool IsPlaceholder(char c) { return c == 'd' || c == 'i' || c == 's'; }

}  // namespace

void ExpandPlaceholders(const char* format, std::initializer_list<const char*> values, char* output,
                        size_t size) {
  if (size == 0) return;
  output[0] = '\0';
  size_t length = 0;
  const char* const* next = values.begin();
  for (const char* p = format; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      Append("%", 1, output, size, &length);
      // Skipping the second sign keeps "%%d" from being read as a placeholder: it gives "%d".
      ++p;
    } else if (p[0] == '%' && IsPlaceholder(p[1])) {
      if (next != values.end()) {
        Append(*next, std::strlen(*next), output, size, &length);
        ++next;
      }
      // The letter is skipped even without a value, so "%d x %s" with only "5" gives "5 x ".
      ++p;
    } else {
      Append(p, 1, output, size, &length);
    }
  }
}

void FormatModuleString(unsigned id, std::initializer_list<const char*> values, char* output,
                        size_t size) {
  char format[256];
  LoadModuleString(id, format, sizeof format);
  ExpandPlaceholders(format, values, output, size);
}
