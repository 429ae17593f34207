#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tests/app/FormTestSupport.h"
#include "tests/support/ChildProcess.h"

namespace m2l::test {

// Runs body on a window with scripted services (the window tests' fixture) in
// a child process with its own application object on Qt's offscreen
// platform and its own private runtime folder, under the setup's conditions.
// The body's text is the result's standard output.
ChildResult RunWindow(const ChildSetup& setup,
                      const std::function<std::string(FormFixture&)>& body);

// The messages, one a line.
std::string Lines(const std::vector<std::string>& messages);

}  // namespace m2l::test
