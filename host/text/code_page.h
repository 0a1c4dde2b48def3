// Text between the user and the module. The module's texts (settings, record
// fields, PNG text chunks) are single bytes in the Windows code page 1252; the
// user types in the locale's encoding and sees UTF-8.
#pragma once

#include <string>
#include <string_view>

enum class TypedEncoding {
  kUtf8,         // a UTF-8 locale, and the C locale (see TypedTextEncoding)
  kWindows1252,  // a Latin-1 or 1252 locale: the bytes are the module's already
  kAscii,        // any other: only ASCII is understood
};

// The encoding of what the user types, from the locale (on Windows always
// UTF-8: the host reads its command line in UTF-16). The C locale counts as UTF-8: its ASCII is
// UTF-8, and a terminal that sends more than ASCII sends UTF-8 nearly always.
TypedEncoding TypedTextEncoding();

// The typed text in the module's code page. Throws CInputProblem naming the
// first character that has no code there, or the first byte that is not text
// in the typed encoding.
std::string ModuleTextFromTyped(std::string_view typed, TypedEncoding encoding);
std::string ModuleTextFromTyped(std::string_view typed);

// A Description as the settings keep it, from what the user typed: one line
// of at most 250 characters of the module's code page. Throws a usage failure
// that begins with what (the key or the option that took it).
std::string DescriptionFromTyped(const std::string& what, std::string_view typed);

// As above, with '?' for each character that has no code (a path the record
// shows, where a Windows host gets the same from its ANSI file names).
std::string ModuleTextFromTypedOrMarked(std::string_view typed);

// The character a byte of the module's code page stands for; 0 for the five
// bytes that 1252 leaves unassigned.
char32_t CharacterOfModuleByte(unsigned char byte);

// Whether a byte of the module's code page is shown as an escape: a control
// character or one of the unassigned bytes.
bool IsUnshowableModuleByte(unsigned char byte);

// A text of the module's code page in UTF-8, on one line: controls and the
// unassigned bytes escaped as \xNN. A backslash is shown as it is: it is an
// ordinary character of a Windows path.
std::string ShownModuleText(std::string_view bytes);

// Appends the UTF-8 form of a character.
void AppendUtf8(std::string& out, char32_t character);
