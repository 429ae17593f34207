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

}  // namespace m2l::test
