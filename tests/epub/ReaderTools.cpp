/*
 * Sets up the tests that run node and Chromium: it finds out whether the tools are there, gives
 * the child process its environment, and unpacks EPUBs to disk for the browser.
 */
#include "ReaderTools.h"

#include <unistd.h>

#include "EpubTestSupport.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

constexpr const char* kChromium = "/usr/bin/chromium";

std::string NpmModules() { return std::string(M2L_NPM_DIR) + "/node_modules"; }

}  // namespace

std::string WhyNoNodeTools() {
  if (access(kNode, X_OK) != 0) return std::string(kNode) + " is not installed";
  if (access(kChromium, X_OK) != 0) return std::string(kChromium) + " is not installed";
  // Ace's script is looked up as the sign that the npm tools are installed.
  if (!fs::exists(NodeTool("@daisy/ace-cli/bin/ace.js"))) {
    return "DAISY Ace is not installed in " + std::string(M2L_NPM_DIR) +
           " (scripts/npm-tools installs it; ./test runs it)";
  }
  return "";
}

ChildSetup NodeSetup() {
  ChildSetup setup;
  // NODE_PATH lets scripts under tests/epub, outside node_modules, still require the npm packages.
  setup.env = {"PUPPETEER_EXECUTABLE_PATH=" + std::string(kChromium), "NODE_PATH=" + NpmModules()};
  setup.time_limit_seconds = 240;
  return setup;
}

std::string NodeTool(const std::string& relative) { return NpmModules() + "/" + relative; }

std::string TestScript(const std::string& name) {
  return std::string(M2L_SOURCE_DIR) + "/tests/epub/" + name;
}

std::vector<std::string> Unpack(const std::string& epub, const fs::path& dir) {
  std::vector<std::string> pages;
  for (const ZipEntry& entry : ReadZip(epub)) {
    fs::path path = dir / entry.name;
    fs::create_directories(path.parent_path());
    WriteFileBytes(path.string(), entry.data);
    // Only the recipe pages are returned, but every entry is written, since the pages refer to the
    // style sheet and images beside them.
    if (entry.name.starts_with("EPUB/r") && entry.name.ends_with(".xhtml"))
      pages.push_back(path.string());
  }
  return pages;
}

}  // namespace m2l::test
