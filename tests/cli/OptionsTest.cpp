// The command line's parsing, in this process: what each command line asks
// for, and the message of each one that cannot be run.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/Options.h"

namespace m2l {
namespace {

// Runs ParseOptions in this process over two tables of command lines and judges what comes back.
// Parse turns a row's strings into the list of pointers that ParseOptions takes. For a row of
// kParseCases, the result and a default Options changed by the row's own function both go through
// Describe, and the two texts must be equal. For a row of kUsageCases, the call must throw EUsage
// with the row's message. TestName turns a row's description into part of a test name. A last test
// calls UsageText directly and looks at its text.
Options Parse(const std::vector<std::string>& args) {
  std::vector<const char*> pointers;
  for (const std::string& arg : args) pointers.push_back(arg.c_str());
  return ParseOptions(pointers);
}

// Every field, so that a failure shows the whole difference.
std::string Describe(const Options& o) {
  // Indexed by the number behind Options::Action, so the order here must follow the enumerators,
  // and a new action needs its word here or the lookup reads past the end.
  const char* actions[] = {"convert", "help", "version"};
  std::string text = actions[static_cast<int>(o.action)];
  text += " paths=[";
  for (const std::string& path : o.paths) text += "'" + path + "'";
  // A value that was given stands in quotes and a missing one does not, so a folder called none
  // prints 'none' and cannot be taken for no folder. An empty value would print as ''.
  text += "] output=" + (o.output_dir ? "'" + *o.output_dir + "'" : std::string("none"));
  text += " compress=" + std::to_string(o.use_compression);
  text += " jobs=" + std::to_string(o.jobs);
  text += " print=" + std::to_string(o.print);
  text += " quiet=" + std::to_string(o.quiet);
  text += " verbose=" + std::to_string(o.verbose);
  text += " dry-run=" + std::to_string(o.dry_run);
  text += " update=" + std::to_string(o.update);
  text += " book=" + (o.book ? "'" + *o.book + "'" : std::string("none"));
  text += " title=" + (o.title ? "'" + *o.title + "'" : std::string("none"));
  // The pointer is followed without a check, so format must point at a format even in a default
  // Options. Formats are compared by name, not by address.
  text += " format=" + std::string(o.format->name);
  text += " group=" + std::string(o.order == BookOrder::kGenre ? "genre" : "none");
  // Both sides of the comparison in ParseTable are made here. A field of Options that is not added
  // to this text can differ without any case failing.
  return text;
}

// One command line that can be run. The expectation is a function that changes the defaults, so a
// row states only what its arguments alter, and every field it leaves alone is still compared.
struct ParseCase {
  const char* name;
  // The arguments alone, without the program's name: the first string is already an option or a
  // path.
  std::vector<std::string> args;
  std::function<void(Options&)> expect;  // applied to the defaults
};

// A row's position becomes part of its test's name, so a row put in the middle renumbers those
// after it.
const ParseCase kParseCases[] = {
    {"one path, the defaults", {"a.rci"}, [](Options& o) { o.paths = {"a.rci"}; }},
    {"options and paths mixed, paths in order",
     {"b", "-q", "a", "--no-compress", "c"},
     [](Options& o) {
       o.paths = {"b", "a", "c"};
       o.quiet = true;
       o.use_compression = false;
     }},
    {"--format epub, the last --format counting",
     {"--format", "prc", "a", "--format=epub"},
     [](Options& o) {
       o.paths = {"a"};
       o.format = FindOutputFormat("epub");
     }},
    {"--format prc, the default", {"--format=prc", "a"}, [](Options& o) { o.paths = {"a"}; }},
    {"a .paprikarecipes book is Paprika's",
     {"--book", "all.paprikarecipes", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "all.paprikarecipes";
       // No --format is given here: the format comes from the book's extension alone.
       o.format = FindOutputFormat("paprika");
     }},
    {"the book's extension in any letter case",
     {"--book=All.PaprikaRecipes", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "All.PaprikaRecipes";
       // Letter case is ignored only for choosing the format; the book's name keeps the letters it
       // was typed with.
       o.format = FindOutputFormat("paprika");
     }},
    {"a .zip book with --format nextcloud",
     {"--format=nextcloud", "--book", "all.zip", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "all.zip";
       // This extension does not choose a format by itself: the same book without --format is an
       // error in kUsageCases.
       o.format = FindOutputFormat("nextcloud");
     }},
    {"an extension matters only for a book",
     {"-o", "all.zip", "a"},
     [](Options& o) {
       o.paths = {"a"};
       // The format stays the default and no --format is asked for, though the same name after
       // --book would be refused without one.
       o.output_dir = "all.zip";
     }},
    {"-j with its value attached",
     {"-j8", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.jobs = 8;
     }},
    {"-j with its value next",
     {"-j", "8", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.jobs = 8;
     }},
    {"--jobs= and --jobs",
     {"--jobs=3", "a", "--jobs", "5"},
     [](Options& o) {
       o.paths = {"a"};
       // Both spellings set the same field and the later one replaces the earlier, so 3 gives way
       // to 5.
       o.jobs = 5;
     }},
    {"the largest -j",
     {"-j1024", "a"},
     [](Options& o) {
       o.paths = {"a"};
       // Ties the constant to the literal 1024 in the arguments; 1025 is refused in kUsageCases. A
       // change of the limit has to touch both tables.
       o.jobs = kMaxJobs;
     }},
    {"-o in its four spellings, the last one holds",
     {"-o", "one", "-otwo", "--output=three", "a", "--output", "four"},
     [](Options& o) {
       o.paths = {"a"};
       o.output_dir = "four";
     }},
    {"-o takes the rest of a bundle",
     {"-qoout/", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.quiet = true;
       // After q, the o takes all that is left, "out/", as its value. The u in it is therefore not
       // read as the flag -u, and the closing slash is kept.
       o.output_dir = "out/";
     }},
    {"-o at the end of a bundle takes the next argument",
     {"-qo", "-q", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.quiet = true;
       // With nothing left in the bundle, the next argument is the value even though it begins
       // with a dash. Quiet comes from the q in "-qo", not from the second argument.
       o.output_dir = "-q";
     }},
    {"bundled flags and -j",
     {"-qj4", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.quiet = true;
       o.jobs = 4;
     }},
    {"--quiet and --print",
     {"--quiet", "--print", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.quiet = true;
       o.print = true;
     }},
    {"--book with the default title",
     {"--book", "b.prc", "a"},
     [](Options& o) {
       o.paths = {"a"};
       // The title stays unset: parsing does not fill in a default one, so later code can tell
       // that none was given.
       o.book = "b.prc";
     }},
    {"--book= and --title=, with --print",
     {"--book=b.prc", "--title=家のごはん", "--print", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "b.prc";
       o.title = "家のごはん";
       o.print = true;
     }},
    // A book's format follows its name, letter case ignored.
    {"--book x.epub is an EPUB book",
     {"--book", "x.ePub", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "x.ePub";
       o.format = FindOutputFormat("epub");
     }},
    {"--book x.PDB is a PalmDoc book",
     {"--book", "x.PDB", "a"},
     [](Options& o) {
       o.paths = {"a"};
       // No format is set because this extension means the default one, prc. The --format paprika
       // case in kUsageCases shows that .pdb counts as naming prc.
       o.book = "x.PDB";
     }},
    {"--book of another extension is a PalmDoc book",
     {"--book", "dinner.txt", "a"},
     [](Options& o) {
       o.paths = {"a"};
       // An unknown extension names no format, so the default stays and there is no error.
       o.book = "dinner.txt";
     }},
    {"--book with a --format that agrees",
     {"--format", "epub", "--book", "x.EPUB", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "x.EPUB";
       o.format = FindOutputFormat("epub");
     }},
    {"--format names the format of a book of another extension",
     {"--format", "epub", "--book", "dinner", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "dinner";
       // Since this name says nothing about a format, it cannot contradict --format. A name such
       // as x.epub with --format prc is refused.
       o.format = FindOutputFormat("epub");
     }},
    {"-v, -n and -u bundled",
     {"-vnu", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.verbose = true;
       o.dry_run = true;
       o.update = true;
     }},
    {"--verbose, --dry-run and --update",
     {"--verbose", "--dry-run", "--update", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.verbose = true;
       o.dry_run = true;
       o.update = true;
     }},
    {"--group genre with --book, either spelling",
     {"--group", "genre", "--book", "b.epub", "--format=epub", "--group=genre", "a"},
     [](Options& o) {
       o.paths = {"a"};
       o.book = "b.epub";
       o.format = FindOutputFormat("epub");
       // The option is given twice with the same value, once with its value as the next argument
       // and once after an equals sign; the repeat is no error.
       o.order = BookOrder::kGenre;
     }},
    {"a dash alone is a path", {"-"}, [](Options& o) { o.paths = {"-"}; }},
    {"after -- everything is a path",
     {"-q", "--", "-j2", "--help", "--"},
     [](Options& o) {
       // The first "--" ends the options and is dropped. The second comes after it, so it is kept
       // as a path like the rest.
       o.paths = {"-j2", "--help", "--"};
       o.quiet = true;
     }},
    {"--help needs no path", {"--help"}, [](Options& o) { o.action = Options::Action::kHelp; }},
    {"-h among other options",
     {"-qh"},
     [](Options& o) {
       o.action = Options::Action::kHelp;
       // Asking for help does not undo the flags read with it, so quiet is still set.
       o.quiet = true;
     }},
    {"--help is not checked further",
     {"--print", "-o", "x", "--help"},
     [](Options& o) {
       // Without --help this line would fail twice over, for having no path and for --print
       // together with -o. Only such checks of the whole line are skipped: an unknown option after
       // --help is still an error in kUsageCases.
       o.action = Options::Action::kHelp;
       o.print = true;
       o.output_dir = "x";
     }},
    {"--version needs no path",
     {"--version"},
     [](Options& o) { o.action = Options::Action::kVersion; }},
    {"--help wins over --version, in either order",
     {"--help", "--version"},
     [](Options& o) { o.action = Options::Action::kHelp; }},
    {"--version before --help",
     {"--version", "--help"},
     [](Options& o) { o.action = Options::Action::kHelp; }},
};

// GoogleTest finds this overload through the argument's namespace, so it must stay in the same one
// as ParseCase. Without it, a failing case would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.name; }

class ParseTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTable, GivesWhatTheCommandLineAsksFor) {
  // Starts from a default Options, so a row also fails when ParseOptions begins from other values
  // than the type's own defaults.
  Options expected;
  GetParam().expect(expected);
  EXPECT_EQ(Describe(Parse(GetParam().args)), Describe(expected));
}

// GoogleTest accepts only ASCII letters, digits and underscores in the name of a parameterized
// case, so every other byte becomes an underscore: "-j 0" gives "_j_0".
std::string TestName(const char* text) {
  std::string name;
  // The cast matters because isalnum is undefined for negative values, which a plain char can hold
  // for bytes above 127.
  for (const char* p = text; *p != '\0'; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Options, ParseTable, ::testing::ValuesIn(kParseCases),
                         [](const ::testing::TestParamInfo<ParseCase>& info) {
                           // GoogleTest also requires the names to be unique, and two descriptions
                           // can become the same once their punctuation is replaced. The index
                           // keeps them apart: the first case is "0_one_path__the_defaults".
                           return std::to_string(info.index) + "_" + TestName(info.param.name);
                         });

// One command line that ParseOptions must refuse, with the reason it must give.
struct UsageCase {
  const char* name;
  std::vector<std::string> args;
  // The whole of what() and not just a part. It holds neither the "rci2prc: " in front nor the
  // hint about --help that the program prints around it.
  const char* message;
};

// The messages are written out in full, so they fix how input is quoted back. An unknown long
// option is cut at its equals sign, a bundle names just the bad letter ("-qx" gives '-x'), and a
// number of jobs is repeated as typed, even when too large for 32 bits. The limit 1024 is spelled
// out as well and has to follow kMaxJobs.
const UsageCase kUsageCases[] = {
    {"no argument", {}, "no PATH given"},
    {"options only", {"-q", "--no-compress"}, "no PATH given"},
    {"--print with -o", {"--print", "-o", ".", "a.rci"}, "--print cannot be used with -o"},
    {"unknown long option", {"--fast", "a.rci"}, "unknown option '--fast'"},
    {"unknown long option with a value", {"--fast=yes", "a.rci"}, "unknown option '--fast'"},
    {"unknown short option in a bundle", {"-qx", "a.rci"}, "unknown option '-x'"},
    {"unknown option after --help", {"--help", "--fast"}, "unknown option '--fast'"},
    {"-o without a value", {"a.rci", "-o"}, "option '-o' needs a value"},
    {"--output without a value", {"a.rci", "--output"}, "option '--output' needs a value"},
    {"-j without a value", {"a.rci", "-j"}, "option '-j' needs a value"},
    {"empty -o", {"-o", "", "a.rci"}, "empty output folder"},
    {"empty --output=", {"--output=", "a.rci"}, "empty output folder"},
    {"-j 0", {"-j0", "a.rci"}, "invalid number of jobs '0' (1 to 1024)"},
    {"-j above the limit", {"--jobs=1025", "a.rci"}, "invalid number of jobs '1025' (1 to 1024)"},
    {"-j far above the limit",
     {"--jobs=100000", "a.rci"},
     "invalid number of jobs '100000' (1 to 1024)"},
    {"-j beyond 32 bits",
     {"-j99999999999", "a.rci"},
     "invalid number of jobs '99999999999' (1 to 1024)"},
    {"-j not a number", {"--jobs", "many", "a.rci"}, "invalid number of jobs 'many' (1 to 1024)"},
    {"-j with a sign", {"-j+4", "a.rci"}, "invalid number of jobs '+4' (1 to 1024)"},
    {"-j negative", {"-j-1", "a.rci"}, "invalid number of jobs '-1' (1 to 1024)"},
    {"-j with trailing letters", {"-j4x", "a.rci"}, "invalid number of jobs '4x' (1 to 1024)"},
    {"empty --jobs=", {"--jobs=", "a.rci"}, "invalid number of jobs '' (1 to 1024)"},
    {"a flag with a value", {"--print=yes", "a.rci"}, "option '--print' takes no value"},
    {"--no-compress with a value",
     {"--no-compress=", "a.rci"},
     "option '--no-compress' takes no value"},
    {"unknown format",
     {"--format=pdf", "a.rci"},
     "unknown format 'pdf' (epub, nextcloud, paprika or prc)"},
    {"format in capitals",
     {"--format", "EPUB", "a.rci"},
     "unknown format 'EPUB' (epub, nextcloud, paprika or prc)"},
    {"--format without a value", {"a.rci", "--format"}, "option '--format' needs a value"},
    {"--update with --book",
     {"-u", "--book", "b.prc", "a.rci"},
     "--update cannot be used with --book"},
    {"--update with --print",
     {"--update", "--print", "a.rci"},
     "--update cannot be used with --print"},
    {"--dry-run with --print", {"-n", "--print", "a.rci"}, "--dry-run cannot be used with --print"},
    {"--verbose with a value", {"--verbose=1", "a.rci"}, "option '--verbose' takes no value"},
    {"epub with --print",
     {"--format", "epub", "--print", "a.rci"},
     "--print cannot be used with --format epub"},
    {"epub with --no-compress",
     {"--no-compress", "--format=epub", "a.rci"},
     "--no-compress cannot be used with --format epub"},
    {"a .zip book without --format",
     {"--book", "all.zip", "a.rci"},
     "a .zip book needs --format nextcloud"},
    {"a .ZIP book without --format",
     {"--book", "all.ZIP", "a.rci"},
     "a .zip book needs --format nextcloud"},
    {"nextcloud with --title",
     {"--format=nextcloud", "--book", "a.zip", "--title", "T", "a.rci"},
     "--title cannot be used with --format nextcloud"},
    {"paprika with --title, the format from the extension",
     {"--book", "a.paprikarecipes", "--title", "T", "a.rci"},
     "--title cannot be used with --format paprika"},
    {"nextcloud with --no-compress",
     {"--format=nextcloud", "--no-compress", "a.rci"},
     "--no-compress cannot be used with --format nextcloud"},
    {"paprika with --print",
     {"--format=paprika", "--print", "a.rci"},
     "--print cannot be used with --format paprika"},
    {"paprika's book with --print",
     {"--print", "--book", "a.paprikarecipes", "a.rci"},
     "--print cannot be used with --format paprika"},
    {"--format prc against a book named .epub",
     {"--format", "prc", "--book", "x.epub", "a.rci"},
     "--format prc cannot write the book x.epub, whose name says epub"},
    {"--format epub against a book named .prc",
     {"--format=epub", "--book=x.Prc", "a.rci"},
     "--format epub cannot write the book x.Prc, whose name says prc"},
    {"--format prc against a book named as Paprika's",
     {"--format", "prc", "--book", "all.paprikarecipes", "a.rci"},
     "--format prc cannot write the book all.paprikarecipes, whose name says paprika"},
    {"--format nextcloud against a book named as Paprika's",
     {"--format=nextcloud", "--book", "all.paprikarecipes", "a.rci"},
     "--format nextcloud cannot write the book all.paprikarecipes, whose name says paprika"},
    {"--format paprika against a book named .pdb",
     {"--format=paprika", "--book=x.pdb", "a.rci"},
     "--format paprika cannot write the book x.pdb, whose name says prc"},
    {"a book named .epub takes no --no-compress",
     {"--book", "x.epub", "--no-compress", "a.rci"},
     "--no-compress cannot be used with --format epub"},
};

void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class UsageTable : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTable, RaisesEUsageWithItsMessage) {
  try {
    // Expected to throw, so the line after it is reached only when the command line was wrongly
    // accepted.
    const Options options = Parse(GetParam().args);
    // Shows what the arguments were taken to mean, which helps to find the check that did not
    // fire.
    ADD_FAILURE() << "parsed: " << Describe(options);
  } catch (const EUsage& error) {
    // Compares the characters, not the pointers. An exception of another type is not caught here,
    // and GoogleTest reports it as a failure of the case.
    EXPECT_STREQ(error.what(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, UsageTable, ::testing::ValuesIn(kUsageCases),
                         [](const ::testing::TestParamInfo<UsageCase>& info) {
                           // The index starts again from 0 for this table; the fixture's name
                           // keeps these tests apart from those of ParseTable.
                           return std::to_string(info.index) + "_" + TestName(info.param.name);
                         });

TEST(UsageTextTest, ShowsTheDefaultOfJobsAndEveryOption) {
  // The default number of jobs is passed in, so the expected text does not depend on the
  // processors of the machine that runs the test.
  const std::string text = UsageText(6);
  EXPECT_TRUE(text.starts_with("Usage: rci2prc [options] PATH...\n")) << text;
  EXPECT_TRUE(text.ends_with("\n"));
  EXPECT_NE(text.find("(default: 6)"), std::string::npos) << text;
  for (const char* option :
       {"--output", "--format", "--no-compress", "--jobs", "--print", "--book", "--title",
        "--verbose", "--dry-run", "--update", "--quiet", "--help", "--version"})
    EXPECT_NE(text.find(option), std::string::npos) << option;
  // Two examples and the manual's name close it.
  EXPECT_NE(text.find("\nExamples:\n  rci2prc "), std::string::npos) << text;
  // Must be the very end of the text: anything added below the manual's line fails here.
  EXPECT_TRUE(text.ends_with("\nThe manual: man rci2prc\n")) << text;
}

}  // namespace
}  // namespace m2l
