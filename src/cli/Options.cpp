/*
 * Turns the arguments of rci2prc into an Options value and builds the usage and version texts.
 * Parser reads the arguments once from left to right, checking each value by itself; combinations
 * are checked only after the last argument, so they do not depend on the order of the options. A
 * command line that cannot be accepted raises EUsage at the first fault found. What a format is
 * able to do is read from its OutputFormat entry, and the same list of formats supplies the names
 * in the error message and the lines of the usage.
 */
#include "cli/Options.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "convert/Book.h"
#include "platform/BlankText.h"
#include "platform/MessageLine.h"
#include "platform/TextEncoding.h"
#include "platform/Translation.h"

namespace m2l {
namespace {

constexpr std::string_view kGroupByGenre = "genre";

// from_chars accepts neither blanks nor a sign, and reports a number too large for unsigned as an
// error. It stops without error at the first character that is no digit, so "4x" is caught only by
// comparing end with the end of the value.
unsigned ParseJobs(std::string_view value) {
  unsigned jobs = 0;
  auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), jobs);
  if (value.empty() || error != std::errc() || end != value.data() + value.size() || jobs == 0 ||
      jobs > kMaxJobs) {
    throw EUsage(LocalText{TrNoop("invalid number of jobs '%s' (1 to %s)"),
                           {std::string(value), std::to_string(kMaxJobs)}});
  }
  return jobs;
}

// The formats' names in byte order: "a, b or c".
std::string FormatNames() {
  std::vector<std::string> names;
  for (const OutputFormat& format : OutputFormats()) names.emplace_back(format.name);
  std::sort(names.begin(), names.end());
  // Needs at least one format; a single name is returned as it is.
  std::string all = names.front();
  // Stops before the last name, which the "or" below adds: of three names the loop appends only
  // the second. Writing i + 1 on the left avoids a subtraction that would wrap around at size 0.
  for (std::size_t i = 1; i + 1 < names.size(); ++i) all += ", " + names[i];
  // TRANSLATORS: the last two of a list of format names.
  if (names.size() > 1) all = Format(Tr("%s or %s"), {all, names.back()});
  return all;
}

// Never returns null, so options_.format can be dereferenced without a test.
const OutputFormat* ParseFormat(std::string_view value) {
  if (const OutputFormat* format = FindOutputFormat(value)) return format;
  throw EUsage(LocalText{TrNoop("unknown format '%s' (%s)"), {std::string(value), FormatNames()}});
}

// Good for one Parse only, since nothing resets the options and flags gathered. The arguments are
// viewed, not copied, until a value is stored in options_.
class Parser {
 public:
  explicit Parser(std::span<const char* const> args) : args_(args) {}

  // Paths and options may be mixed. When an option with a value is repeated the last one counts,
  // but the earlier values must be valid too.
  Options Parse() {
    bool options_ended = false;
    for (next_ = 0; next_ < args_.size();) {
      // next_ moves on before the argument is handled, so that Value finds the following argument
      // there and can consume it.
      std::string_view arg = args_[next_++];
      // An empty argument and a lone "-" are paths, as is everything after "--".
      if (options_ended || arg.size() < 2 || arg[0] != '-') {
        options_.paths.emplace_back(arg);
      } else if (arg == "--") {
        options_ended = true;
      } else if (arg.starts_with("--")) {
        Long(arg.substr(2));
      } else {
        Short(arg.substr(1));
      }
    }
    // Help and version skip the checks of combinations, so "--help" works without a PATH. An
    // unknown option or a bad value has still raised by now.
    if (options_.action != Options::Action::kConvert) return options_;
    // Has to come before format is bound below, because the book's name may choose another format.
    if (options_.book) FormatFromBook(*options_.book);
    if (options_.book && options_.output_dir) throw EUsage(Tr("--book cannot be used with -o"));
    if (options_.print && options_.output_dir) throw EUsage(Tr("--print cannot be used with -o"));
    const OutputFormat& format = *options_.format;
    const std::string name(format.name);
    if (options_.print && !format.print_recipe)
      throw EUsage(Format(Tr("--print cannot be used with --format %s"), {name}));
    if (!options_.use_compression && !format.takes_no_compress)
      throw EUsage(Format(Tr("--no-compress cannot be used with --format %s"), {name}));
    if (options_.book && !format.book)
      throw EUsage(Format(Tr("--book cannot be used with --format %s"), {name}));
    if (options_.title && !options_.book) throw EUsage(Tr("--title needs --book"));
    // format.book is not null here: a title without --book and a format without book support were
    // both refused above.
    if (options_.title && !format.book->takes_title)
      throw EUsage(Format(Tr("--title cannot be used with --format %s"), {name}));
    if (grouped_ && !options_.book) throw EUsage(Tr("--group needs --book"));
    if (options_.title && IsBlankUtf8(*options_.title)) throw EUsage(Tr("the title is blank"));
    if (options_.update && options_.book) throw EUsage(Tr("--update cannot be used with --book"));
    if (options_.update && options_.print) throw EUsage(Tr("--update cannot be used with --print"));
    if (options_.dry_run && options_.print)
      throw EUsage(Tr("--dry-run cannot be used with --print"));
    if (options_.paths.empty()) throw EUsage(Tr("no PATH given"));
    // Checked last and only for a format that stores the title in Shift-JIS, so other formats take
    // any title that is not blank.
    if (options_.title && format.book->title_in_sjis && !HasSjisForm(*options_.title))
      throw EUsage(LocalText{TrNoop("the title '%s' has no Shift-JIS form"), {*options_.title}});
    return options_;
  }

 private:
  // The value of an option that takes one: the rest of its argument, or the
  // next argument.
  std::string_view Value(std::string_view option, std::string_view attached, bool has_attached) {
    if (has_attached) return attached;
    if (next_ == args_.size())
      throw EUsage(LocalText{TrNoop("option '%s' needs a value"), {std::string(option)}});
    return args_[next_++];
  }

  void Long(std::string_view body) {
    // Only the first equals sign divides, so "--title=a=b" gives the title "a=b". Without one,
    // find returns npos and the name is the whole body.
    std::size_t equals = body.find('=');
    std::string_view name = body.substr(0, equals);
    bool has_value = equals != std::string_view::npos;
    std::string_view value = has_value ? body.substr(equals + 1) : std::string_view();
    std::string option = "--" + std::string(name);
    if (name == "output") {
      SetOutput(Value(option, value, has_value));
      return;
    }
    if (name == "jobs") {
      options_.jobs = ParseJobs(Value(option, value, has_value));
      return;
    }
    if (name == "format") {
      options_.format = ParseFormat(Value(option, value, has_value));
      format_given_ = true;
      return;
    }
    if (name == "book") {
      SetBook(Value(option, value, has_value));
      return;
    }
    if (name == "title") {
      options_.title = std::string(Value(option, value, has_value));
      return;
    }
    if (name == "group") {
      SetGroup(Value(option, value, has_value));
      return;
    }
    // The options that take a value have returned by now, so a value is an error here. The list
    // only chooses the message; a new option without a value has to be added both here and to the
    // chain below.
    if (has_value) {
      if (name == "no-compress" || name == "print" || name == "quiet" || name == "verbose" ||
          name == "dry-run" || name == "update" || name == "help" || name == "version") {
        throw EUsage(LocalText{TrNoop("option '%s' takes no value"), {option}});
      }
      throw EUsage(LocalText{TrNoop("unknown option '%s'"), {option}});
    }
    if (name == "no-compress") {
      options_.use_compression = false;
    } else if (name == "print") {
      options_.print = true;
    } else if (name == "quiet") {
      options_.quiet = true;
    } else if (name == "verbose") {
      options_.verbose = true;
    } else if (name == "dry-run") {
      options_.dry_run = true;
    } else if (name == "update") {
      options_.update = true;
    } else if (name == "help") {
      options_.action = Options::Action::kHelp;
    } else if (name == "version") {
      // Help wins over version in either order: it overwrites the action, while version only
      // replaces kConvert.
      if (options_.action == Options::Action::kConvert) options_.action = Options::Action::kVersion;
    } else {
      throw EUsage(LocalText{TrNoop("unknown option '%s'"), {option}});
    }
  }

  // Letters can be joined, and one that takes a value uses up the rest: "-qj4" is quiet with 4
  // jobs, while "-vo books" finds nothing after the o and takes "books" from the next argument.
  // That is why 'o' and 'j' return instead of going on with the loop.
  void Short(std::string_view letters) {
    for (std::size_t i = 0; i < letters.size(); ++i) {
      char letter = letters[i];
      std::string option = std::string("-") + letter;
      std::string_view rest = letters.substr(i + 1);
      switch (letter) {
        case 'o':
          SetOutput(Value(option, rest, !rest.empty()));
          return;
        case 'j':
          options_.jobs = ParseJobs(Value(option, rest, !rest.empty()));
          return;
        case 'q':
          options_.quiet = true;
          break;
        case 'v':
          options_.verbose = true;
          break;
        case 'n':
          options_.dry_run = true;
          break;
        case 'u':
          options_.update = true;
          break;
        case 'h':
          options_.action = Options::Action::kHelp;
          break;
        default:
          throw EUsage(LocalText{TrNoop("unknown option '%s'"), {option}});
      }
    }
  }

  void SetOutput(std::string_view dir) {
    // OutputPrefix would turn an empty name into "/", the root folder.
    if (dir.empty()) throw EUsage(Tr("empty output folder"));
    options_.output_dir = std::string(dir);
  }

  // A book's format follows its name: an extension that names a format
  // gives it, and contradicts any other --format; one that several formats
  // write (".zip") needs --format; any other means the default.
  void FormatFromBook(const std::string& book) {
    const OutputFormat* format = FindBookExtensionFormat(book);
    // The name says nothing about the format, so the one given with --format, or the default,
    // stays.
    if (format == nullptr) return;
    if (format_given_) {
      // Compares addresses, so both lookups must return the same object for the same format. An
      // extension that merely needs --format is content with whichever one was given.
      if (format->book_extension == BookExtension::kNamesFormat && format != options_.format) {
        throw EUsage(
            LocalText{TrNoop("--format %s cannot write the book %s, whose name says %s"),
                      {std::string(options_.format->name), book, std::string(format->name)}});
      }
      return;
    }
    if (format->book_extension == BookExtension::kNamesFormat) options_.format = format;
    if (format->book_extension == BookExtension::kNeedsFormat) {
      throw EUsage(Format(Tr("a %s book needs --format %s"),
                          {std::string(format->extension), std::string(format->name)}));
    }
  }

  void SetBook(std::string_view file) {
    if (file.empty()) throw EUsage(Tr("empty book file name"));
    if (file == "-") throw EUsage(Tr("--book - is not a file; use --print for the book's text"));
    options_.book = std::string(file);
  }

  void SetGroup(std::string_view by) {
    if (by != kGroupByGenre)
      throw EUsage(Format(Tr("unknown grouping '%s' (genre)"), {std::string(by)}));
    options_.order = BookOrder::kGenre;
    // Kept apart from the order so that Parse can refuse --group without --book, wherever the two
    // stand on the command line.
    grouped_ = true;
  }

  // Tries the conversion and throws its result away; an Exception means that some of the title
  // cannot be encoded. Other exception types, such as a lack of memory, pass through.
  static bool HasSjisForm(const std::string& title) {
    try {
      (void)Sjis(title);
      return true;
    } catch (const Exception&) {
      return false;
    }
  }

  std::span<const char* const> args_;
  // Index of the first argument not yet consumed, moved on by both Parse and Value.
  std::size_t next_ = 0;
  Options options_;
  bool format_given_ = false;  // --format was given
  bool grouped_ = false;       // --group was given
};

}  // namespace

Options ParseOptions(std::span<const char* const> args) { return Parser(args).Parse(); }

namespace {

// --format and one line for each format, its name in a column of its own.
std::string FormatUsage() {
  std::string text = Format(Tr("      --format FMT   the output format (default: %s):\n"),
                            {std::string(DefaultOutputFormat().name)});
  // The longest name is found first so that the descriptions line up: with names of 4 and 7 bytes
  // they are followed by 5 and 2 blanks. This counts bytes, so the names must be ASCII to align.
  std::size_t width = 0;
  for (const OutputFormat& format : OutputFormats()) width = std::max(width, format.name.size());
  for (const OutputFormat& format : OutputFormats()) {
    text += "                       " + std::string(format.name) +
            std::string(width + 2 - format.name.size(), ' ') + Tr(format.usage) + "\n";
  }
  return text;
}

}  // namespace

// The result is already in the locale's character set and must not be converted again by the
// caller. default_jobs is only shown, not checked.
std::string UsageText(unsigned default_jobs) {
  // The default title is data, shown as it is in every locale.
  const std::string default_title = SjisToUtf8(DefaultBookName());
  // TRANSLATORS: each line of the usage on its own; the option names and
  // PATH, DIR, FILE, FMT, TEXT and N stay as they are, and the descriptions
  // begin in the column where the English ones do.
  std::string text =
      std::string(Tr("Usage: rci2prc [options] PATH...\n")) +
      Tr("       rci2prc --book FILE [--title TEXT] [--group genre] [options] PATH...\n") +
      Tr("Convert recipe files (.rci) into PalmDoc e-books (.prc) or EPUB files, or all\n"
         "of them into one cookbook.\n") +
      "\n" + Tr("  PATH               a recipe file, or a folder searched for recipe files\n") +
      Tr("  -o, --output DIR   write the outputs under DIR (default: beside each input)\n") +
      FormatUsage() + Tr("      --no-compress  store the text records uncompressed\n") +
      Format(Tr("  -j, --jobs N       conversions at once (default: %s)\n"),
             {std::to_string(default_jobs)}) +
      Tr("      --print        write each document's text to standard output as UTF-8\n"
         "                     instead of a file\n") +
      Tr("      --book FILE    write every recipe into the one e-book FILE, whose table\n"
         "                     of contents lists the dishes (with --print: its text)\n");
  // The usage is built in two halves because the --title line between them takes another way to
  // the locale's character set: it carries the default title, which goes through FormatWithPaths
  // as an argument, not as part of the translated text.
  std::string rest =
      std::string(Tr("  -v, --verbose      name each input and the output written from it\n")) +
      Tr("  -n, --dry-run      show what would be written, and write nothing\n") +
      Tr("  -u, --update       skip an input whose output is newer than it (changed\n"
         "                     options are not noticed)\n") +
      Tr("      --group genre  order the book by genre, the dishes under their genre\n"
         "                     in an EPUB's table of contents\n") +
      Tr("  -q, --quiet        no progress bar and no summary\n") +
      Tr("  -h, --help         usage\n") + Tr("      --version      version\n") + "\n" +
      Tr("Examples:\n") +
      Tr("  rci2prc -o books recipes/          every recipe under recipes/ into books/\n") +
      Tr("  rci2prc --book book.epub recipes/  one EPUB cookbook of them all\n") + "\n" +
      Tr("The manual: man rci2prc\n");
  return ToLocaleCharset(text) +
         FormatWithPaths(Tr("      --title TEXT   the cookbook's title (default: %s)\n"),
                         {default_title}) +
         ToLocaleCharset(rest);
}

std::string VersionText() {
  // M2L_VERSION must be a string literal, since it is joined to its neighbours at compile time.
  return "rci2prc (mirel2lekto) " M2L_VERSION
         "\n"
         "Copyright the mirel2lekto authors\n"
         "License: MIT <https://opensource.org/licenses/MIT>\n";
}

}  // namespace m2l
