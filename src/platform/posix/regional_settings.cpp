#include "regional_settings.h"

#include <langinfo.h>
#include <locale.h>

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

  // The item when the category has a real locale (neither C nor POSIX).
  const char* Item(int category, nl_item item) const {
    if (locale_ == nullptr) return nullptr;
    std::string_view name = nl_langinfo_l(_NL_LOCALE_NAME(category), locale_);
    if (name == "C" || name == "POSIX" || name.substr(0, 2) == "C.") return nullptr;
    return nl_langinfo_l(item, locale_);
  }

 private:
  locale_t locale_;
};

std::optional<std::string> MeasurementSystem() {
  EnvironmentLocale locale(LC_MEASUREMENT_MASK);
  const char* measurement = locale.Item(LC_MEASUREMENT, _NL_MEASUREMENT_MEASUREMENT);
  if (measurement == nullptr) return std::nullopt;
  if (*measurement == kMetric) return "0";
  if (*measurement == kUnitedStates) return "1";
  return std::nullopt;
}

std::optional<std::string> ThousandsSeparator() {
  EnvironmentLocale locale(LC_NUMERIC_MASK);
  const char* separator = locale.Item(LC_NUMERIC, THOUSEP);
  if (separator == nullptr) return std::nullopt;
  return separator;
}

}  // namespace

std::optional<std::string> RegionalSetting(std::string_view section, std::string_view key) {
  if (!NamesMatch(section, "intl")) return std::nullopt;
  if (NamesMatch(key, "iMeasure")) return MeasurementSystem();
  if (NamesMatch(key, "sThousand")) return ThousandsSeparator();
  return std::nullopt;
}

}  // namespace fiowin
