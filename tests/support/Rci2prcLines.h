#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace m2l::test {

// The lines one after another.
inline std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

// What rci2prc writes below the summary of a run with skipped or failed
// files, given their lines ("rci2prc: PATH: WHY\n") in order: a heading, the
// first ten lines again, indented and without the program's name, and a
// count of the rest.
inline std::string Recap(const std::vector<std::string>& lines) {
  constexpr std::size_t kListed = 10;
  const std::string program = "rci2prc: ";
  std::string text = program + "skipped or failed:\n";
  for (std::size_t i = 0; i < lines.size() && i < kListed; ++i)
    text += "  " + lines[i].substr(program.size());
  if (lines.size() > kListed) text += "  and " + std::to_string(lines.size() - kListed) + " more\n";
  return text;
}

}  // namespace m2l::test
