/*
 * Controls the locale of child processes through their environment and that of the test process
 * through setlocale. The latter is process-wide, so a ScopedLocale affects every thread that
 * relies on the global locale.
 */
#include "support/TestLocale.h"

#include <algorithm>
#include <clocale>
#include <stdexcept>
#include <string_view>

namespace m2l::test {
namespace {

bool IsLocaleEntry(std::string_view entry) {
  std::string_view name = entry.substr(0, entry.find('='));
  return name == "LANG" || name == "LANGUAGE" || name.starts_with("LC_");
}

}  // namespace

void UseChildLocale(std::vector<std::string>& env, const std::vector<std::string>& own) {
  auto given = [&own](const std::string& entry) {
    // Whole NAME=VALUE entries are compared, so an inherited LANG with another value than the
    // test's is dropped.
    return std::find(own.begin(), own.end(), entry) != own.end();
  };
  std::erase_if(env,
                [&](const std::string& entry) { return IsLocaleEntry(entry) && !given(entry); });
  // Added only when the test gives no locale entry, because LC_ALL would override its LANG or LC_*
  // choice.
  if (std::none_of(own.begin(), own.end(), IsLocaleEntry)) env.emplace_back("LC_ALL=C.UTF-8");
}

void UseUtf8CharacterSet() {
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr)
    throw std::runtime_error("the C.UTF-8 locale is missing");
}

ScopedLocale::ScopedLocale(int category, const char* locale)
    : category_(category), old_(std::setlocale(category, nullptr)) {
  // The old name was copied beforehand, as later setlocale calls may overwrite the returned
  // string. A failed call changes nothing, so there is nothing to restore when this throws.
  if (std::setlocale(category, locale) == nullptr)
    throw std::runtime_error(std::string("no locale ") + locale);
}

ScopedLocale::~ScopedLocale() { std::setlocale(category_, old_.c_str()); }

ScopedCharacterSet::ScopedCharacterSet(const char* locale) : ScopedLocale(LC_CTYPE, locale) {}

}  // namespace m2l::test
