#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "platform/Clock.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/ErrorBox.h"
#include "tests/support/RciWriter.h"
#include "tests/support/RecipeFiles.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {

// Records every message and its detail instead of showing them.
class ScriptedErrorBox : public ErrorBox {
 public:
  std::vector<std::string> messages;
  std::vector<std::string> details;

 protected:
  void ShowBox(const std::string& message, const std::string& detail) override {
    messages.push_back(message);
    details.push_back(detail);
  }
};

// Answers each Execute with the next scripted answer (nullopt: cancelled).
class ScriptedOpenDialog : public OpenFileDialog {
 public:
  std::optional<std::string> Execute() override;
  std::deque<std::optional<std::string>> answers;
  int shown = 0;
};

class ScriptedFolderChooser : public FolderChooser {
 public:
  std::optional<std::string> SelectDirectory(const std::string& instruction) override;
  std::deque<std::optional<std::string>> answers;
  std::vector<std::string> instructions;
};

// Every byte one pixel wide.
class ByteWidth : public TextWidthMeasure {
 public:
  int Width(std::string_view text) const override { return static_cast<int>(text.size()); }
};

// A file URL for the path's bytes, every byte but letters, digits, "/" and
// "-._~" percent-encoded.
std::string FileUrl(const std::string& path);
// The whole file, or nullopt when there is none.
std::optional<std::string> FileBytes(const std::filesystem::path& path);

// A window with scripted services over a scratch folder holding its settings
// file; the window is made by Make (not yet started) or Start (FormCreate
// run in the guard, as the program does).
class FormFixture {
 public:
  FormFixture();
  ~FormFixture();

  TForm1& Make(const std::string& argument = "");
  TForm1& Start(const std::string& argument = "");
  // FormDestroy in the guard, as the program runs it after its loop.
  void Destroy();
  // Drops the paths (and URLs that are no local files) on the window as a
  // file manager does: a text/uri-list of file URLs with every byte outside
  // the URL characters percent-encoded. The conversions run when the posted
  // event is handled.
  void Drop(const std::vector<std::string>& paths, const std::vector<std::string>& urls = {});
  // Handles the posted drops: their routes are queued.
  void DeliverDrops();
  // DeliverDrops, then waits until their routes, and every route asked for
  // before, have ended and shown their results.
  void HandlePostedDrops();
  void WaitForRoutes();

  const std::filesystem::path& Dir() const { return scratch.Path(); }
  std::string SettingsPath() const {
    return settings_path.empty() ? (Dir() / "mirel2lekto.ini").string() : settings_path;
  }
  std::string DefaultFolder() const { return Dir().string() + "/exe/"; }
  void WriteSettings(const std::string& text) const;
  std::optional<std::string> Settings() const { return FileBytes(SettingsPath()); }
  // Writes a file (making its folders) under the scratch folder; its path.
  std::string Put(const std::string& relative, const std::string& bytes) const;

  ScratchDir scratch;
  // Another place for the settings file; empty: mirel2lekto.ini in Dir().
  std::string settings_path;
  ScriptedErrorBox box;
  ScriptedOpenDialog open_dialog;
  ScriptedFolderChooser folder_chooser;
  ByteWidth width;
  FixedClock clock{kTestEpoch};
  std::ostringstream log;
  int end_requests = 0;
  // Given to the window as its hook before each conversion.
  std::function<void(const std::string& input, const std::atomic<bool>& stop)> before_file;
  std::unique_ptr<TForm1> form;
};

}  // namespace m2l::test
