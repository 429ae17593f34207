#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace m2l {

// A name made safe to print on a terminal: a backslash becomes "\\", LF, CR
// and TAB become "\n", "\r" and "\t", and every other byte below 0x20, 0x7F,
// each byte that is not part of valid UTF-8 and each C1 control
// (U+0080..U+009F) becomes "\xHH" (lower-case hex). Valid UTF-8 text,
// Japanese included, stays as it is.
std::string EscapeForTerminal(std::string_view text);

// A text to read (UTF-8) made safe to show on a terminal: every C0 control
// but LF and TAB (CR included), DEL, each C1 control and each byte that is
// not part of valid UTF-8 becomes "\xHH" as in EscapeForTerminal; line
// feeds, tabs and backslashes stay as they are.
std::string EscapeControls(std::string_view text);

// A name (the operating system's bytes) made safe to print in the locale's
// character set. In a UTF-8 locale as EscapeForTerminal. In any other the
// bytes are read as the locale's characters (mbrtowc): ASCII is escaped as
// by EscapeForTerminal, a character the terminal can show (iswprint) keeps
// its bytes, and every byte of what does not decode or is not printable
// becomes "\xHH", so that no byte reaches the terminal as a control (0x9B
// is CSI to a terminal that is not UTF-8).
std::string EscapeName(std::string_view name);

// The length of the valid UTF-8 sequence of two to four bytes at text[i],
// its code point in code; 0 when the bytes there are not one (an ASCII
// byte, overlong forms, surrogates and values past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i, std::uint32_t& code);

// The one form of a line about a file: "PROGRAM: PATH: MESSAGE (REASON)",
// without the line end; " (REASON)" is left out when reason is empty. The
// path is escaped with EscapeName; the message and reason are escaped with
// EscapeForTerminal and, with the program, put in the locale's character
// set.
std::string FileLine(std::string_view program, std::string_view path, std::string_view message,
                     std::string_view reason);

// A message (UTF-8, its placeholders as for Format) in the locale's
// character set, with each placeholder replaced by one of paths, escaped with
// EscapeName and not converted.
std::string FormatWithPaths(std::string_view message,
                            std::initializer_list<std::string_view> paths);
std::string FormatWithPaths(std::string_view message, std::span<const std::string> paths);

// What a terminal line says for an error, in the locale's character set: the
// translation of its LocalText with the data escaped and kept as bytes when
// it has one, otherwise its message escaped and converted.
std::string LocaleMessage(const std::exception& error);

// "PROGRAM: PATH: TEXT (REASON)" for an error about the file at path, and
// "PROGRAM: TEXT (REASON)" for one about no file; TEXT is LocaleMessage's,
// the reason the error's own when it has one; without the line end.
std::string ErrorLine(std::string_view program, std::string_view path, const std::exception& error);
std::string ErrorLine(std::string_view program, const std::exception& error);

}  // namespace m2l
