/*
 * Turns the tokens of a resource script into a ResourceScript by recursive descent. ParseScript
 * runs one Parser, whose Parse repeats ParseStatement until the End token; that picks the string
 * table, version or dialog parser, which reads up to its own END and appends the finished records
 * to script_. The methods share the cursor pos_, moved by Take, and language_, which a LANGUAGE
 * statement sets for the resources after it. Numbers pass through ParseExpression, and
 * ParseNumberIn also checks them against the field's type. The first error throws CompileError, so
 * a partial script is never returned.
 */
#include "script_parser.h"

#include <limits>
#include <set>
#include <string>
#include <tuple>

#include "win32_constants.h"

namespace fiorc {
namespace {

constexpr uint32_t kWsPopup = 0x80000000;
constexpr uint32_t kWsChild = 0x40000000;
constexpr uint32_t kWsVisible = 0x10000000;
constexpr uint32_t kWsCaption = 0x00C00000;
constexpr uint32_t kWsBorder = 0x00800000;
constexpr uint32_t kWsSysMenu = 0x00080000;
constexpr uint32_t kWsGroup = 0x00020000;
constexpr uint32_t kWsTabStop = 0x00010000;
constexpr uint32_t kDsSetFont = 0x0040;
// Counted in bytes of the joined text of one string table entry; a text of exactly this size is
// still accepted.
constexpr size_t kMaxStringLength = 65535;

// The control statements with a fixed class; their style expression adds to
// (or with NOT takes from) the default style.
struct ControlKind {
  const char* keyword;
  const char* className;
  // ParseFixedControl adds the child and visible bits to this. An EDITTEXT without a style of its
  // own thus ends up with 0x50810000.
  uint32_t defaultStyle;
  // False means that the statement has no text argument and starts directly with the control's id.
  bool hasText;
};
constexpr ControlKind kControlKinds[] = {
    {"LTEXT", "Static", 0x0000 | kWsGroup, true},
    {"RTEXT", "Static", 0x0002 | kWsGroup, true},
    {"CTEXT", "Static", 0x0001 | kWsGroup, true},
    {"PUSHBUTTON", "Button", 0x0000 | kWsTabStop, true},
    {"DEFPUSHBUTTON", "Button", 0x0001 | kWsTabStop, true},
    {"CHECKBOX", "Button", 0x0002 | kWsTabStop, true},
    {"AUTOCHECKBOX", "Button", 0x0003 | kWsTabStop, true},
    {"RADIOBUTTON", "Button", 0x0004 | kWsTabStop, true},
    {"GROUPBOX", "Button", 0x0007, true},
    {"AUTORADIOBUTTON", "Button", 0x0009 | kWsTabStop, true},
    {"EDITTEXT", "Edit", 0x0000 | kWsBorder | kWsTabStop, false},
};

// The predefined class names CONTROL accepts without quotes.
const std::set<std::string> kClassKeywords = {"BUTTON",  "EDIT",      "STATIC",
                                              "LISTBOX", "SCROLLBAR", "COMBOBOX"};

// Memory options of old scripts; they mean nothing on a 32-bit system.
const std::set<std::string> kMemoryOptions = {"PRELOAD",  "LOADONCALL",  "FIXED",
                                              "MOVEABLE", "DISCARDABLE", "PURE",
                                              "IMPURE",   "SHARED",      "NONSHARED"};

// The fixed part of a version resource: each followed by numbers.
const std::set<std::string> kVersionFixedStatements = {
    "FILEVERSION", "PRODUCTVERSION", "FILEFLAGSMASK", "FILEFLAGS",
    "FILEOS",      "FILETYPE",       "FILESUBTYPE"};

// Keeps the first letter and lowers the rest, so LISTBOX becomes "Listbox" and BUTTON gets the
// same spelling as in the table above.
std::string ClassNameOf(const std::string& keyword) {
  std::string name = keyword.substr(0, 1);
  for (size_t i = 1; i < keyword.size(); ++i) {
    name += static_cast<char>(std::tolower(static_cast<unsigned char>(keyword[i])));
  }
  return name;
}

class Parser {
 public:
  // The tokens are borrowed, not copied: the vector has to outlive the parser, must not be empty
  // and has to finish with an End token. As it never changes, a reference from Peek or Take stays
  // valid while the cursor moves on.
  explicit Parser(const std::vector<Token>& tokens) : tokens_(tokens) {}

  ResourceScript Parse() {
    while (Peek().kind != TokenKind::End) ParseStatement();
    // Moves the result out, so a Parser is good for one call of Parse.
    return std::move(script_);
  }

 private:
  // Looking past the end yields the last token again: with 5 tokens and pos_ at 4, Peek(1) still
  // returns token 4. The subtraction relies on there being at least one token.
  const Token& Peek(size_t ahead = 0) const {
    size_t index = std::min(pos_ + ahead, tokens_.size() - 1);
    return tokens_[index];
  }
  const Token& Take() {
    const Token& token = Peek();
    // The cursor stops on End, so later calls keep seeing it instead of running off the list.
    if (token.kind != TokenKind::End) ++pos_;
    return token;
  }
  // Reports the place of the next unread token. Code that has already taken the offending token
  // throws CompileError itself, with the location it kept.
  [[noreturn]] void Fail(const std::string& what) const { throw CompileError(Peek().where, what); }

  static std::string Describe(const Token& token) {
    switch (token.kind) {
      case TokenKind::End:
        return "end of file";
      case TokenKind::String:
        return "string \"" + token.text + "\"";
      case TokenKind::Number:
        return "number " + std::to_string(token.number);
      default:
        return "'" + token.text + "'";
    }
  }

  bool AcceptPunct(const char* punct) {
    if (!Peek().IsPunct(punct)) return false;
    Take();
    return true;
  }
  void ExpectComma() {
    if (!AcceptPunct(",")) Fail("expected ',' but found " + Describe(Peek()));
  }
  void ExpectBegin() {
    if (Peek().IsName("BEGIN") || Peek().IsPunct("{")) {
      Take();
      return;
    }
    Fail("expected BEGIN but found " + Describe(Peek()));
  }
  bool AcceptEnd() {
    if (Peek().IsName("END") || Peek().IsPunct("}")) {
      Take();
      return true;
    }
    // Without this check the loops of the form while (!AcceptEnd()) would blame a missing END on
    // whatever they expected next.
    if (Peek().kind == TokenKind::End) Fail("missing END");
    return false;
  }

  // One or more adjacent string literals, joined.
  std::string ParseString() {
    if (Peek().kind != TokenKind::String) Fail("expected a string but found " + Describe(Peek()));
    std::string text;
    while (Peek().kind == TokenKind::String) text += Take().text;
    return text;
  }

  // Signs and '~' apply to the single operand after them and so bind tighter than the binary
  // operators: -1 + 3 is 2.
  int64_t ParseOperand() {
    const Token& token = Take();
    if (token.kind == TokenKind::Number) return token.number;
    if (token.kind == TokenKind::Name) {
      if (auto value = FindWin32Constant(token.text)) return *value;
      throw CompileError(token.where, "unknown name '" + token.text + "'");
    }
    if (token.IsPunct("-")) return -ParseOperand();
    // The complement is taken in 32 bits, so ~1 is 0xFFFFFFFE. In 64 bits it would be -2, which an
    // unsigned field would refuse.
    if (token.IsPunct("~")) return static_cast<int64_t>(~static_cast<uint32_t>(ParseOperand()));
    if (token.IsPunct("(")) {
      // A parenthesis starts again from 0, so a NOT inside it cannot reach a control's default
      // style.
      int64_t value = ParseExpression();
      if (!AcceptPunct(")")) Fail("expected ')' but found " + Describe(Peek()));
      return value;
    }
    throw CompileError(token.where, "expected a number but found " + Describe(token));
  }

  // Operators apply from left to right, as the resource compiler of the
  // system evaluates them; "NOT x" clears the bits of x in what is there so far,
  // which starts as initial (a control's default style).
  int64_t ParseExpression(int64_t initial = 0) {
    int64_t value = initial;
    // Starting with "|" merges the first operand into initial; when initial is 0, the value is
    // simply that operand. No operator has precedence: 1 | 2 & 2 is 2 here, where C++ gives 3.
    std::string op = "|";
    while (true) {
      bool clear = false;
      if (Peek().IsName("NOT")) {
        Take();
        clear = true;
      }
      int64_t operand = ParseOperand();
      // NOT takes the place of the operator before it. For a PUSHBUTTON the default 0x50010000
      // with "NOT WS_TABSTOP" becomes 0x50000000.
      if (clear) {
        value &= ~operand;
      } else if (op == "|") {
        value |= operand;
      } else if (op == "&") {
        value &= operand;
      } else if (op == "+") {
        value += operand;
      } else {
        value -= operand;
      }
      // The limits span signed and unsigned 32-bit values together. They are tested after each
      // operand, so 0xFFFFFFFF + 1 - 1 fails although its final value would fit.
      if (value > 0xFFFFFFFFLL || value < -0x80000000LL) Fail("value out of range");
      const Token& next = Peek();
      if (!(next.IsPunct("|") || next.IsPunct("&") || next.IsPunct("+") || next.IsPunct("-"))) {
        return value;
      }
      op = Take().text;
    }
  }

  // Evaluates in 64 bits and compares before narrowing, so for uint16_t both 65536 and -1 are
  // errors instead of wrapping. The location is saved first, because the cursor has passed the
  // expression by the time the range is known.
  template <typename T>
  T ParseNumberIn(const char* what) {
    SourceLocation where = Peek().where;
    int64_t value = ParseExpression();
    if (value < std::numeric_limits<T>::min() || value > std::numeric_limits<T>::max()) {
      throw CompileError(where, std::string(what) + " " + std::to_string(value) + " out of range");
    }
    return static_cast<T>(value);
  }
  // A negative result wraps to its 32-bit pattern: -1 becomes 0xFFFFFFFF.
  uint32_t ParseStyle(uint32_t initial) { return static_cast<uint32_t>(ParseExpression(initial)); }

  void SkipMemoryOptions() {
    while (Peek().kind == TokenKind::Name && kMemoryOptions.count(Peek().text) != 0) Take();
  }

  uint16_t ParseLanguageArguments() {
    uint16_t primary = ParseNumberIn<uint16_t>("language");
    ExpectComma();
    uint16_t sub = ParseNumberIn<uint16_t>("sublanguage");
    if (primary > 0x3FF || sub > 0x3F) Fail("language out of range");
    // The primary language fills the low 10 bits and the sublanguage the 6 above them: 9, 1 gives
    // 9 + 1024 = 1033, or 0x0409. The limits before this keep the two parts from overlapping.
    return static_cast<uint16_t>(primary | (sub << 10));
  }

  // The options a resource may carry before its BEGIN; returns false when the
  // next token is none of them.
  bool ParseCommonOption(uint16_t& language) {
    if (Peek().IsName("LANGUAGE")) {
      Take();
      // Changes the caller's variable, not language_, so the choice ends with that resource.
      language = ParseLanguageArguments();
    } else if (Peek().IsName("CHARACTERISTICS") || Peek().IsName("VERSION")) {
      Take();
      // Read to check the syntax and move the cursor; the value is dropped.
      ParseExpression();
    } else {
      return false;
    }
    return true;
  }

  void ParseStatement() {
    const Token& first = Peek();
    if (first.IsName("LANGUAGE")) {
      Take();
      language_ = ParseLanguageArguments();
    } else if (first.IsName("STRINGTABLE")) {
      Take();
      ParseStringTable();
    } else if (first.kind == TokenKind::Number || Peek(1).kind == TokenKind::Name) {
      // A leading number comes here even when no name follows, so that ParseResource can say that
      // a resource type was expected.
      ParseResource();
    } else {
      Fail("unknown statement " + Describe(first));
    }
  }

  void ParseResource() {
    const Token& first = Peek();
    const Token& type = Peek(1);
    bool knownType = type.IsName("VERSIONINFO") || type.IsName("DIALOG") || type.IsName("DIALOGEX");
    // An undefined name is caught before the id is evaluated; otherwise ParseOperand would report
    // it merely as an unknown name.
    if (first.kind == TokenKind::Name && !FindWin32Constant(first.text)) {
      if (knownType) Fail("resource name '" + first.text + "' is not a defined number");
      Fail("unknown statement " + Describe(first));
    }
    SourceLocation where = first.where;
    // The id may be an expression of several tokens, such as 100 + 1, so the type is looked up
    // again at the cursor afterwards and not taken from the earlier Peek(1).
    uint16_t id = ParseNumberIn<uint16_t>("resource id");
    if (Peek().IsName("VERSIONINFO")) {
      Take();
      ParseVersionInfo(id, where);
    } else if (Peek().IsName("DIALOG") || Peek().IsName("DIALOGEX")) {
      Take();
      ParseDialog(id, where);
    } else if (Peek().kind == TokenKind::Name) {
      Fail("unsupported resource type '" + Peek().text + "'");
    } else {
      Fail("expected a resource type but found " + Describe(Peek()));
    }
  }

  void ParseStringTable() {
    // A copy, so that a LANGUAGE inside the table does not affect the statements after it.
    uint16_t language = language_;
    while (true) {
      SkipMemoryOptions();
      if (!ParseCommonOption(language)) break;
    }
    ExpectBegin();
    while (!AcceptEnd()) {
      SourceLocation where = Peek().where;
      StringResource entry;
      entry.id = ParseNumberIn<uint16_t>("string id");
      entry.language = language;
      // The comma between id and text is optional.
      AcceptPunct(",");
      entry.text = ParseString();
      if (entry.text.size() > kMaxStringLength) throw CompileError(where, "string too long");
      // The set lives as long as the parser, so an id repeated in a later table is caught too. The
      // same id in another language is a different key.
      if (!stringKeys_.insert({entry.id, language}).second) {
        throw CompileError(where, "duplicate string id " + std::to_string(entry.id));
      }
      script_.strings.push_back(std::move(entry));
    }
  }

  void ParseVersionInfo(uint16_t id, const SourceLocation& where) {
    VersionResource version;
    version.id = id;
    version.language = language_;
    SkipMemoryOptions();
    // The fixed statements and their comma-separated numbers are checked for syntax, but nothing
    // of them is stored.
    while (Peek().kind == TokenKind::Name && kVersionFixedStatements.count(Peek().text) != 0) {
      Take();
      ParseExpression();
      while (AcceptPunct(",")) ParseExpression();
    }
    ParseVersionBlock(version, false);
    CheckUnique(kVersionKind, id, version.language, where);
    script_.versions.push_back(std::move(version));
  }

  // A BEGIN..END of BLOCKs and VALUEs; the string values inside the block
  // "StringFileInfo" are kept.
  void ParseVersionBlock(VersionResource& version, bool inStringFileInfo) {
    ExpectBegin();
    while (!AcceptEnd()) {
      if (Peek().IsName("BLOCK")) {
        Take();
        std::string name = ParseString();
        // Once set, the flag is passed on to nested blocks, so a VALUE in a block within
        // StringFileInfo is kept, while one outside it is parsed and dropped.
        ParseVersionBlock(version, inStringFileInfo || name == "StringFileInfo");
      } else if (Peek().IsName("VALUE")) {
        Take();
        std::string key = ParseString();
        std::string text;
        // Strings are joined across commas and numbers are skipped: VALUE "K", "a", "b" stores
        // "ab", and a VALUE with no strings after its key stores an empty text.
        while (AcceptPunct(",")) {
          if (Peek().kind == TokenKind::String) {
            text += ParseString();
          } else {
            ParseExpression();
          }
        }
        if (inStringFileInfo) version.strings.emplace_back(std::move(key), std::move(text));
      } else {
        Fail("expected BLOCK or VALUE but found " + Describe(Peek()));
      }
    }
  }

  // The four numbers are separated by commas, with none after the last: the callers test for that
  // comma to learn whether optional arguments follow.
  fio::res::DialogRect ParseRect() {
    fio::res::DialogRect rect;
    rect.x = ParseNumberIn<int16_t>("coordinate");
    ExpectComma();
    rect.y = ParseNumberIn<int16_t>("coordinate");
    ExpectComma();
    rect.cx = ParseNumberIn<int16_t>("width");
    ExpectComma();
    rect.cy = ParseNumberIn<int16_t>("height");
    return rect;
  }

  void ParseDialog(uint16_t id, const SourceLocation& where) {
    DialogResource resource;
    resource.id = id;
    resource.language = language_;
    fio::res::DialogTemplate& dialog = resource.dialog;
    SkipMemoryOptions();
    dialog.rect = ParseRect();
    if (AcceptPunct(",")) dialog.helpId = static_cast<uint32_t>(ParseExpression());
    bool hasStyle = false;
    bool hasCaption = false;
    bool hasFont = false;
    while (!(Peek().IsName("BEGIN") || Peek().IsPunct("{"))) {
      // Tried first, because the branch after it takes a token unconditionally. At the end of the
      // file that token is End, which no option matches, so the loop stops with an error.
      if (ParseCommonOption(resource.language)) continue;
      const Token& option = Take();
      if (option.IsName("STYLE")) {
        dialog.style = ParseStyle(0);
        hasStyle = true;
      } else if (option.IsName("EXSTYLE")) {
        dialog.exStyle = ParseStyle(0);
      } else if (option.IsName("CAPTION")) {
        dialog.caption = ParseString();
        hasCaption = true;
      } else if (option.IsName("FONT")) {
        ParseFont(dialog);
        hasFont = true;
      } else {
        throw CompileError(option.where, "unsupported dialog option " + Describe(option));
      }
    }
    // Settled after the loop because the options come in any order: a STYLE after CAPTION or FONT
    // would otherwise erase the bits they imply. With CAPTION and no STYLE the result is
    // 0x80C80000.
    if (!hasStyle) dialog.style = kWsPopup | kWsBorder | kWsSysMenu;
    if (hasCaption) dialog.style |= kWsCaption;
    if (hasFont) dialog.style |= kDsSetFont;
    ExpectBegin();
    while (!AcceptEnd()) dialog.items.push_back(ParseControl());
    // The key needs the dialog's final language, which its own LANGUAGE option may have changed.
    CheckUnique(kDialogKind, id, resource.language, where);
    script_.dialogs.push_back(std::move(resource));
  }

  // Weight, italic flag and character set are optional from the right: none can be given without
  // those before it, and an omitted one keeps the template's initial value.
  void ParseFont(fio::res::DialogTemplate& dialog) {
    dialog.fontSize = ParseNumberIn<uint16_t>("font size");
    ExpectComma();
    dialog.fontName = ParseString();
    if (!AcceptPunct(",")) return;
    dialog.fontWeight = ParseNumberIn<uint16_t>("font weight");
    if (!AcceptPunct(",")) return;
    dialog.italic = ParseNumberIn<uint8_t>("italic flag");
    if (!AcceptPunct(",")) return;
    dialog.charset = ParseNumberIn<uint8_t>("character set");
  }

  fio::res::DialogItem ParseControl() {
    const Token& keyword = Take();
    if (keyword.IsName("CONTROL")) return ParseGenericControl();
    for (const ControlKind& kind : kControlKinds) {
      if (keyword.IsName(kind.keyword)) return ParseFixedControl(kind);
    }
    throw CompileError(keyword.where, "unsupported control " + Describe(keyword));
  }

  // KEYWORD ["text",] id, x, y, cx, cy [, style [, exstyle [, helpid]]]
  fio::res::DialogItem ParseFixedControl(const ControlKind& kind) {
    fio::res::DialogItem control;
    control.className = kind.className;
    if (kind.hasText) {
      control.text = ParseString();
      ExpectComma();
    }
    control.id = ParseNumberIn<int32_t>("control id");
    ExpectComma();
    control.rect = ParseRect();
    // Has to be set before the tail is parsed, since a style expression there starts from this
    // value.
    control.style = kWsChild | kWsVisible | kind.defaultStyle;
    ParseControlTail(control, true);
    return control;
  }

  // CONTROL "text", id, class, style, x, y, cx, cy [, exstyle [, helpid]]
  fio::res::DialogItem ParseGenericControl() {
    fio::res::DialogItem control;
    control.text = ParseString();
    ExpectComma();
    control.id = ParseNumberIn<int32_t>("control id");
    ExpectComma();
    // Only the predefined names may stand without quotes, and they are respelled; a quoted class
    // is kept exactly as written.
    if (Peek().kind == TokenKind::Name && kClassKeywords.count(Peek().text) != 0) {
      control.className = ClassNameOf(Take().text);
    } else {
      control.className = ParseString();
    }
    ExpectComma();
    // Starts from child and visible, so "NOT WS_VISIBLE" gives a hidden control with 0x40000000.
    control.style = ParseStyle(kWsChild | kWsVisible);
    ExpectComma();
    control.rect = ParseRect();
    ParseControlTail(control, false);
    return control;
  }

  // Each missing comma ends the statement, so a help id needs an extended style before it.
  // withStyle is false for CONTROL, whose style has already been read ahead of the rectangle.
  void ParseControlTail(fio::res::DialogItem& control, bool withStyle) {
    if (withStyle) {
      if (!AcceptPunct(",")) return;
      control.style = ParseStyle(control.style);
    }
    if (!AcceptPunct(",")) return;
    control.exStyle = ParseStyle(0);
    if (!AcceptPunct(",")) return;
    control.helpId = static_cast<uint32_t>(ParseExpression());
  }

  // The kind is part of the key, so a version and a dialog may share an id and language.
  enum ResourceKind { kVersionKind, kDialogKind };
  void CheckUnique(ResourceKind kind, uint16_t id, uint16_t language, const SourceLocation& where) {
    if (!resourceKeys_.insert({kind, id, language}).second) {
      throw CompileError(where, "duplicate resource id " + std::to_string(id));
    }
  }

  const std::vector<Token>& tokens_;
  size_t pos_ = 0;
  // Stays 0 until the script's first LANGUAGE statement.
  uint16_t language_ = 0;
  ResourceScript script_;
  std::set<std::pair<uint16_t, uint16_t>> stringKeys_;
  std::set<std::tuple<int, uint16_t, uint16_t>> resourceKeys_;
};

}  // namespace

// Each call gets a new Parser, so neither the language nor the sets of used ids carry over from
// one script to the next.
ResourceScript ParseScript(const std::vector<Token>& tokens) { return Parser(tokens).Parse(); }

}  // namespace fiorc
