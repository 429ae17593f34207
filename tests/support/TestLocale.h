#pragma once

#include <string>
#include <vector>

namespace m2l::test {

// Puts a child's environment in a known locale, whatever locale the tests
// themselves run under: the locale entries (LANG, LANGUAGE, LC_*) that the
// test gives in own are kept and every inherited one is dropped; when own
// gives none, the child runs under LC_ALL=C.UTF-8, where the programs speak
// English and print Japanese as UTF-8. env already holds the entries of own.
void UseChildLocale(std::vector<std::string>& env, const std::vector<std::string>& own);

// The character set of the test process itself, which the messages its code
// builds are converted to: C.UTF-8 for every test (UseUtf8CharacterSet, from
// the tests' main), or another for a scope.
void UseUtf8CharacterSet();
class ScopedLocale {
 public:
  ScopedLocale(int category, const char* locale);
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  int category_;
  std::string old_;
};
class ScopedCharacterSet : public ScopedLocale {
 public:
  explicit ScopedCharacterSet(const char* locale);
};

}  // namespace m2l::test
