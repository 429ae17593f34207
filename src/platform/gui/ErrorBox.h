#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace m2l {

// The standard error box: shows an error's message and returns when the user
// has confirmed it. Tests give a scripted one.
class ErrorBox {
 public:
  virtual ~ErrorBox() = default;
  virtual void Show(const std::string& message) = 0;
};

// A modal message box: the message, the application title as caption, an
// error icon and an OK button.
class MessageErrorBox : public ErrorBox {
 public:
  explicit MessageErrorBox(std::string title) : title_(std::move(title)) {}
  void Show(const std::string& message) override;

 private:
  std::string title_;
};

// Writes the message as one line (line breaks become blanks) to a stream:
// for tools that run the window without anyone to confirm a box.
class StreamErrorBox : public ErrorBox {
 public:
  explicit StreamErrorBox(std::ostream& out) : out_(out) {}
  void Show(const std::string& message) override;

 private:
  std::ostream& out_;
};

// Runs one event handler; an exception that escapes it is shown in the error
// box (its message; a generic one for an exception of no known kind), and the
// program goes on. Nothing escapes.
void RunGuarded(ErrorBox& box, const std::function<void()>& handler) noexcept;

}  // namespace m2l
