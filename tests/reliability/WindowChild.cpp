/*
 * Runs a test body against a form in a child process, using Qt's offscreen platform, and hands
 * back the child's result. The application is built inside the child and outlives the form.
 */
#include "WindowChild.h"

#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <stdexcept>

namespace m2l::test {

namespace fs = std::filesystem;

ChildResult RunWindow(const ChildSetup& setup,
                      const std::function<std::string(FormFixture&)>& body) {
  ChildSetup window = setup;
  window.env.push_back("QT_QPA_PLATFORM=offscreen");
  return RunChild(window, [&body] {
    // Made after the child has become its user, so that Qt finds the
    // runtime folder its own.
    ScratchDir runtime;
    fs::permissions(runtime.Path(), fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
    // QApplication keeps references to argc and argv, so both must outlive it.
    static char name[] = "reliability_tests";
    static char* argv[] = {name, nullptr};
    int argc = 1;
    QApplication app(argc, argv);
    FormFixture fixture;
    std::string out = body(fixture);
    // The form goes while the application still exists; the body's text is already in out.
    fixture.form.reset();
    return out;
  });
}

std::string Lines(const std::vector<std::string>& messages) {
  std::string text;
  for (const std::string& m : messages) text += m + "\n";
  return text;
}

}  // namespace m2l::test
