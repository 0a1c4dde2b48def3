// The locale's text encoding: the one file that asks the system for it.
#include "host/text/code_page.h"

#ifndef _WIN32
#include <langinfo.h>
#include <locale.h>
#endif

#ifdef _WIN32

// fiohost reads its command line in UTF-16 and takes it on in UTF-8.
TypedEncoding TypedTextEncoding() { return TypedEncoding::kUtf8; }

#else

namespace {

TypedEncoding EncodingOfCodeset(std::string_view codeset) {
  // "ANSI_X3.4-1968" is the C locale's ASCII.
  if (codeset == "UTF-8" || codeset == "ANSI_X3.4-1968") return TypedEncoding::kUtf8;
  if (codeset == "ISO-8859-1" || codeset == "CP1252") return TypedEncoding::kWindows1252;
  return TypedEncoding::kAscii;
}

}  // namespace

TypedEncoding TypedTextEncoding() {
  static const TypedEncoding encoding = [] {
    // Asked of a locale object of its own, so that the process's locale stays "C".
    locale_t typed = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (typed == static_cast<locale_t>(0)) return TypedEncoding::kUtf8;
    std::string_view codeset = nl_langinfo_l(CODESET, typed);
    TypedEncoding result = EncodingOfCodeset(codeset);
    freelocale(typed);
    return result;
  }();
  return encoding;
}

#endif
