#include "regional_settings.h"

#include <langinfo.h>
#include <locale.h>

#include <cwchar>
#include <memory>
#include <type_traits>

#include "../code_page_1252.h"
#include "profile_text.h"

namespace fiowin {
namespace {

// glibc's LC_MEASUREMENT values.
constexpr char kMetric = 1;
constexpr char kUnitedStates = 2;

class EnvironmentLocale {
 public:
  explicit EnvironmentLocale(int categoryMask)
      : locale_(newlocale(categoryMask, "", static_cast<locale_t>(nullptr))) {}
  ~EnvironmentLocale() {
    if (locale_ != nullptr) freelocale(locale_);
  }
  EnvironmentLocale(const EnvironmentLocale&) = delete;
  EnvironmentLocale& operator=(const EnvironmentLocale&) = delete;

  // The category's locale name when it is a real locale (neither C nor POSIX).
  const char* Name(int category) const {
    if (locale_ == nullptr) return nullptr;
    const char* name = nl_langinfo_l(_NL_LOCALE_NAME(category), locale_);
    std::string_view view = name;
    if (view == "C" || view == "POSIX" || view.substr(0, 2) == "C.") return nullptr;
    return name;
  }

  // The item when the category has a real locale.
  const char* Item(int category, nl_item item) const {
    return Name(category) != nullptr ? nl_langinfo_l(item, locale_) : nullptr;
  }

 private:
  locale_t locale_;
};

// Makes a locale the calling thread's for as long as it lives.
class ThreadLocale {
 public:
  explicit ThreadLocale(locale_t locale) : previous_(uselocale(locale)) {}
  ~ThreadLocale() { uselocale(previous_); }
  ThreadLocale(const ThreadLocale&) = delete;
  ThreadLocale& operator=(const ThreadLocale&) = delete;

 private:
  locale_t previous_;
};

std::optional<std::string> MeasurementSystem() {
  EnvironmentLocale locale(LC_MEASUREMENT_MASK);
  const char* measurement = locale.Item(LC_MEASUREMENT, _NL_MEASUREMENT_MEASUREMENT);
  if (measurement == nullptr) return std::nullopt;
  if (*measurement == kMetric) return "0";
  if (*measurement == kUnitedStates) return "1";
  return std::nullopt;
}

// The separator's character in code page 1252, which lacks the narrow no-break
// space of many locales (fr_FR, ru_RU, sv_SE, pl_PL): the no-break space stands
// for it. A character without a code there becomes a plain space.
char CodePageSeparatorCharacter(char32_t character) {
  if (character == U'\u202F') character = U'\u00A0';
  return static_cast<char>(cp1252::ByteOfCharacter(character).value_or(' '));
}

// A separator of the named locale, in that locale's character set, in code
// page 1252 (glibc's wide characters are Unicode code points).
std::optional<std::string> CodePageSeparator(const char* text, const char* localeName) {
  const std::unique_ptr<std::remove_pointer_t<locale_t>, decltype(&freelocale)> characters(
      newlocale(LC_CTYPE_MASK, localeName, static_cast<locale_t>(nullptr)), &freelocale);
  if (characters == nullptr) return std::nullopt;
  std::string converted;
  ThreadLocale thread(characters.get());
  std::mbstate_t state{};
  for (std::string_view rest = text; !rest.empty();) {
    wchar_t character = 0;
    const size_t length = std::mbrtowc(&character, rest.data(), rest.size(), &state);
    if (length == 0 || length > rest.size()) {
      converted += ' ';
      break;
    }
    converted += CodePageSeparatorCharacter(static_cast<char32_t>(character));
    rest.remove_prefix(length);
  }
  return converted;
}

std::optional<std::string> ThousandsSeparator() {
  EnvironmentLocale locale(LC_NUMERIC_MASK);
  const char* separator = locale.Item(LC_NUMERIC, THOUSEP);
  if (separator == nullptr) return std::nullopt;
  return CodePageSeparator(separator, locale.Name(LC_NUMERIC));
}

}  // namespace

std::optional<std::string> RegionalSetting(std::string_view section, std::string_view key) {
  if (!NamesMatch(section, "intl")) return std::nullopt;
  if (NamesMatch(key, "iMeasure")) return MeasurementSystem();
  if (NamesMatch(key, "sThousand")) return ThousandsSeparator();
  return std::nullopt;
}

}  // namespace fiowin
