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
  // True when Show writes the message as a line to standard error, so that a
  // caller that must write that line does not write it twice.
  virtual bool WritesToStandardError() const { return false; }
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

// For a machine without a screen: writes the message as one line (line
// breaks become blanks) to a stream, standard error by default.
class StreamErrorBox : public ErrorBox {
 public:
  StreamErrorBox();
  explicit StreamErrorBox(std::ostream& out) : out_(out) {}
  void Show(const std::string& message) override;
  bool WritesToStandardError() const override { return standard_error_; }

 private:
  std::ostream& out_;
  bool standard_error_ = false;
};

// Runs one event handler; an exception that escapes it is shown in the error
// box (its message; a generic one for an exception of no known kind), and the
// program goes on. Nothing escapes.
void RunGuarded(ErrorBox& box, const std::function<void()>& handler) noexcept;

}  // namespace m2l
