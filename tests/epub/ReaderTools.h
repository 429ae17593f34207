#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace m2l::test {

// What the reader tests drive: Debian's Chromium, and node with the npm
// tools that scripts/npm-tools installs (DAISY Ace and the puppeteer it
// brings).

// Why the npm tools or Chromium cannot run here ("" when they can); a test
// skips with the reason.
std::string WhyNoNodeTools();

// node with the npm tools on its module path and Chromium as puppeteer's
// browser; the test's time limit for one run.
ChildSetup NodeSetup();
std::string NodeTool(const std::string& relative);  // under the npm tools' node_modules
std::string TestScript(const std::string& name);    // under tests/epub
inline constexpr const char* kNode = "/usr/bin/node";

// Writes every entry of an EPUB into dir, as an unzip would; returns the
// content documents' paths (EPUB/r0001.xhtml, ...) in archive order.
std::vector<std::string> Unpack(const std::string& epub, const std::filesystem::path& dir);

}  // namespace m2l::test
