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
  // detail: visible text under the message (which file, and why); may be
  // empty.
  void Show(const std::string& message, const std::string& detail = {}) {
    ShowBox(message, detail);
  }

 protected:
  virtual void ShowBox(const std::string& message, const std::string& detail) = 0;
};

// A modal message box: the message, the application title as caption, an
// error icon and an OK button; the detail is shown below the message.
class MessageErrorBox : public ErrorBox {
 public:
  explicit MessageErrorBox(std::string title) : title_(std::move(title)) {}

 protected:
  void ShowBox(const std::string& message, const std::string& detail) override;

 private:
  std::string title_;
};

// Writes the message and its detail as one line (line breaks become blanks)
// to a stream: for tools that run the window without anyone to confirm a
// box.
class StreamErrorBox : public ErrorBox {
 public:
  explicit StreamErrorBox(std::ostream& out) : out_(out) {}

 protected:
  void ShowBox(const std::string& message, const std::string& detail) override;

 private:
  std::ostream& out_;
};

// Runs one event handler; an exception that escapes it is shown in the error
// box (its message; a generic one for an exception of no known kind), and the
// program goes on. Nothing escapes.
void RunGuarded(ErrorBox& box, const std::function<void()>& handler) noexcept;

}  // namespace m2l
