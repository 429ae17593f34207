// Both programs' messages under the C locale and the two Japanese ones: our
// own words translated where a catalogue has them, every message in the
// locale's character set, paths as their own (escaped) bytes, and --print's
// texts UTF-8 whatever the locale.

#include <gtest/gtest.h>
#include <iconv.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/TextEncoding.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/RciWriter.h"
#include "tests/support/ScratchFile.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

const std::string kRci2prc = M2L_BIN_DIR "/rci2prc";
const std::string kLocales = "LOCPATH=" M2L_TEST_LOCALES;

// A Shift-JIS file name ("献立.txt"), which is not UTF-8 and so is escaped.
const std::string kSjisName = "\x8c\xa3\x97\xa7.txt";
// The same name in EUC-JP.
const std::string kEucJpName = "\xb8\xa5\xce\xa9.txt";

enum class Locale { kC, kJapaneseUtf8, kJapaneseEucJp };

struct LocaleCase {
  const char* name;
  Locale locale;
};

const LocaleCase kLocaleCases[] = {{"C", Locale::kC},
                                   {"JapaneseUtf8", Locale::kJapaneseUtf8},
                                   {"JapaneseEucJp", Locale::kJapaneseEucJp}};

std::vector<std::string> LocaleEnvironment(Locale locale) {
  switch (locale) {
    case Locale::kC:
      return {"LANG=C"};
    case Locale::kJapaneseUtf8:
      return {"LANG=ja_JP.UTF-8", kLocales};
    case Locale::kJapaneseEucJp:
      return {"LANG=ja_JP.eucJP", kLocales};
  }
  return {};
}

// UTF-8 text in EUC-JP, by the C library's converter.
std::string ToEucJp(const std::string& utf8) {
  iconv_t cd = iconv_open("EUC-JP", "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  std::string out(utf8.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  std::size_t in_left = utf8.size();
  char* out_next = out.data();
  std::size_t out_left = out.size();
  EXPECT_NE(iconv(cd, &in, &in_left, &out_next, &out_left), static_cast<std::size_t>(-1)) << utf8;
  iconv_close(cd);
  out.resize(out.size() - out_left);
  return out;
}

// True when every byte of text belongs to a character of charset.
bool ValidIn(const std::string& text, const char* charset) {
  iconv_t cd = iconv_open("UTF-8", charset);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::string out(text.size() * 2 + 16, '\0');
  char* out_next = out.data();
  std::size_t out_left = out.size();
  bool valid = iconv(cd, &in, &in_left, &out_next, &out_left) != static_cast<std::size_t>(-1);
  iconv_close(cd);
  return valid;
}

const char* CharacterSet(Locale locale) {
  switch (locale) {
    case Locale::kC:
      return "ASCII";
    case Locale::kJapaneseUtf8:
      return "UTF-8";
    case Locale::kJapaneseEucJp:
      return "EUC-JP";
  }
  return "";
}

bool IsAscii(const std::string& text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// One message: what the program prints in the C locale, and in Japanese,
// where "%P" stands for the path (or other data: the default title of the
// usage) as it is printed in every locale.
struct Message {
  const char* name;
  std::vector<std::string> args;  // after the program's path
  bool on_standard_output;
  std::string in_c;
  std::string japanese;
  std::string path;
  // The path as printed under EUC-JP, where it differs: a name's bytes that
  // do not decode there, or not to printable characters, are escaped.
  std::string eucjp_path = {};
};

std::string ExpectedText(const Message& m, Locale locale) {
  switch (locale) {
    case Locale::kC:
      return m.in_c;
    case Locale::kJapaneseUtf8:
      return ReplaceAll(m.japanese, "%P", m.path);
    case Locale::kJapaneseEucJp:
      // Converted before the path goes in: the path keeps its bytes.
      return ReplaceAll(ToEucJp(m.japanese), "%P", m.eucjp_path.empty() ? m.path : m.eucjp_path);
  }
  return {};
}

const std::vector<Message>& Rci2prcMessages() {
  static const std::vector<Message> messages = {
      {"Usage",
       {"--help"},
       true,
       "Usage: rci2prc [options] PATH...\n",
       "使い方: rci2prc [オプション] PATH...\n",
       "レシピ集"},
      {"HelpOption",
       {"--help"},
       true,
       "  -q, --quiet        no progress bar and no summary\n",
       "  -q, --quiet        進捗バーと集計を表示しない\n",
       "レシピ集"},
      {"UsageError",
       {"--frob"},
       false,
       "rci2prc: unknown option '--frob'\n",
       "rci2prc: 不明なオプション '--frob'\n",
       ""},
      {"SkippedName",
       {"notes.txt"},
       false,
       "rci2prc: notes.txt: skipped: not a recipe file name\n",
       "rci2prc: %P: スキップ: 拡張子が .rci ではない\n",
       "notes.txt"},
      // A name keeps its bytes, as it is the file's name, not a message;
      // those that the locale's set cannot show as characters are escaped:
      // every one in C, and in EUC-JP all but E7 AB, which happen to be one
      // of its characters.
      {"JapanesePath",
       {"献立.txt"},
       false,
       "rci2prc: \\xe7\\x8c\\xae\\xe7\\xab\\x8b.txt: skipped: not a recipe file name\n",
       "rci2prc: %P: スキップ: 拡張子が .rci ではない\n",
       "献立.txt",
       "\\xe7\\x8c\\xae\xe7\xab\\x8b.txt"},
      // Valid UTF-8 (U+06DB), shown in a UTF-8 locale; elsewhere 0x9B would
      // be CSI to the terminal.
      {"Utf8PathWithC1Byte",
       {"\xdb\x9b.txt"},
       false,
       "rci2prc: \\xdb\\x9b.txt: skipped: not a recipe file name\n",
       "rci2prc: %P: スキップ: 拡張子が .rci ではない\n",
       "\xdb\x9b.txt",
       "\\xdb\\x9b.txt"},
      // A name in EUC-JP, the locale's own characters there.
      {"EucJpPath",
       {kEucJpName},
       false,
       "rci2prc: \\xb8\\xa5\\xce\\xa9.txt: skipped: not a recipe file name\n",
       "rci2prc: %P: スキップ: 拡張子が .rci ではない\n",
       "\\xb8\\xa5\xce\xa9.txt",  // CE A9 is U+03A9 in UTF-8
       kEucJpName},
      {"ShiftJisPath",
       {kSjisName},
       false,
       "rci2prc: \\x8c\\xa3\\x97\\xa7.txt: skipped: not a recipe file name\n",
       "rci2prc: %P: スキップ: 拡張子が .rci ではない\n",
       "\\x8c\\xa3\\x97\\xa7.txt"},
      {"DamagedFile",
       {"bad.rci"},
       false,
       "rci2prc: bad.rci: skipped: damaged recipe file (block 2 ends ",
       "rci2prc: %P: スキップ: 破損したレシピファイル (ブロック 2が",
       "bad.rci"},
      // A file error is said in the locale's language too, the file's name
      // inside it kept as it is.
      {"FileError",
       {"none.rci"},
       false,
       "rci2prc: none.rci: cannot open file none.rci (No such file or directory)\n",
       "rci2prc: %P: ファイル %P を開けない (",
       "none.rci"},
      {"FileErrorJapaneseName",
       {"無い.rci"},
       false,
       "rci2prc: \\xe7\\x84\\xa1\\xe3\\x81\\x84.rci: cannot open file "
       "\\xe7\\x84\\xa1\\xe3\\x81\\x84.rci (No such file or directory)\n",
       "rci2prc: %P: ファイル %P を開けない (",
       "無い.rci",
       "\\xe7\\x84\xa1\xe3\\x81\\x84.rci"},
      {"UsageErrorTriesHelp",
       {"--frob"},
       false,
       "rci2prc: unknown option '--frob'\nTry 'rci2prc --help' for more information.\n",
       "rci2prc: 不明なオプション '--frob'\n詳しくは 'rci2prc --help' を参照。\n",
       ""},
      // An argument quoted in a message is data, shown as it is (escaped as
      // a name is where the locale's set cannot show it).
      {"UsageErrorJapaneseArgument",
       {"--形式"},
       false,
       "rci2prc: unknown option '--\\xe5\\xbd\\xa2\\xe5\\xbc\\x8f'\n",
       "rci2prc: 不明なオプション '%P'\n",
       "--形式",
       "--\xe5\xbd\xa2\xe5\\xbc\\x8f"},
      {"TitleIsData",
       {"--help"},
       true,
       "      --title TEXT   the cookbook's title (default: "
       "\\xe3\\x83\\xac\\xe3\\x82\\xb7\\xe3\\x83\\x94\\xe9\\x9b\\x86)\n",
       "      --title TEXT   レシピ集のタイトル (既定: %P)\n",
       "レシピ集",
       "\\xe3\\x83\\xac\\xe3\\x82\xb7\xe3\\x83\\x94\\xe9\\x9b\\x86"},
      {"NoSuchOutputFolder",
       {"-o", "missing/out", "good.rci"},
       false,
       "rci2prc: missing/out: no such folder\n",
       "rci2prc: %P: フォルダーが存在しない\n",
       "missing/out"},
      {"NoRecipeFile",
       {"empty"},
       false,
       "rci2prc: warning: empty: no recipe file found\n",
       "rci2prc: 警告: %P: レシピファイルが見つからない\n",
       "empty"},
      {"Summary",
       {"notes.txt", "bad.rci", "good.rci"},
       false,
       "rci2prc: 1 converted, 2 skipped (1 not a recipe file name, 1 damaged), 0 failed\n",
       "rci2prc: 変換 1 件、スキップ 2 件 (拡張子が .rci ではない 1 件、破損 1 件)"
       "、失敗 0 件\n",
       ""},
      // The files skipped or failed, listed again below the summary: the
      // first ten, and a count of the rest.
      {"Recap",
       {"notes.txt", "bad.rci", "good.rci"},
       false,
       "failed\nrci2prc: skipped or failed:\n  notes.txt: skipped: not a recipe file name\n",
       "失敗 0 件\nrci2prc: スキップまたは失敗したファイル:\n  %P: スキップ: 拡張子が .rci "
       "ではない\n",
       "notes.txt"},
      {"RecapCountsTheRest", std::vector<std::string>(12, "notes.txt"), false,
       "  notes.txt: skipped: not a recipe file name\n  and 2 more\n",
       "  %P: スキップ: 拡張子が .rci ではない\n  ほか 2 件\n", "notes.txt"},
      {"SummaryWithoutSkips",
       {"good.rci"},
       false,
       "rci2prc: 1 converted, 0 skipped, 0 failed\n",
       "rci2prc: 変換 1 件、スキップ 0 件、失敗 0 件\n",
       ""},
  };
  return messages;
}

std::string GoodRecipe() {
  RciRecipe r;
  r.DishName = Sjis("肉じゃが");
  r.Steps.push_back({Sjis("煮る。"), {}});
  return BuildRciFile(r);
}

class LocaleTest : public ::testing::TestWithParam<LocaleCase> {
 protected:
  LocaleTest() {
    scratch_.Write("notes.txt", "notes");
    scratch_.Write("献立.txt", "notes");
    scratch_.Write("献立.rci", "notes");
    scratch_.Write(kSjisName, "notes");
    scratch_.Write(kEucJpName, "notes");
    scratch_.Write("\xdb\x9b.txt", "notes");
    RciRecipe damaged;
    damaged.Block2Cut = 3;
    scratch_.Write("bad.rci", BuildRciFile(damaged));
    scratch_.Write("good.rci", GoodRecipe());
    fs::create_directory(scratch_.Path() / "empty");
  }

  ChildResult Run(const std::string& program, const std::vector<std::string>& args,
                  std::vector<std::string> env = {}) const {
    ProgramRun options;
    options.args = {program};
    options.args.insert(options.args.end(), args.begin(), args.end());
    options.setup.cwd = scratch_.Path().string();
    options.setup.env = LocaleEnvironment(GetParam().locale);
    options.setup.env.insert(options.setup.env.end(), env.begin(), env.end());
    return RunChild(options);
  }

  ScratchDir scratch_;
};

TEST_P(LocaleTest, Rci2prcSpeaksTheLocalesLanguageInItsCharacterSet) {
  for (const Message& m : Rci2prcMessages()) {
    SCOPED_TRACE(m.name);
    ChildResult run = Run(kRci2prc, m.args);
    const std::string& printed = m.on_standard_output ? run.out : run.err;
    EXPECT_NE(printed.find(ExpectedText(m, GetParam().locale)), std::string::npos) << printed;
    // Nothing Japanese, and nothing turned into '?', in the C locale but
    // the data.
    if (GetParam().locale == Locale::kC) {
      EXPECT_TRUE(IsAscii(m.path.empty() ? printed : ReplaceAll(printed, m.path, ""))) << printed;
      EXPECT_EQ(printed.find('?'), std::string::npos) << printed;
    }
    // Everything else on the lines too, the C library's reasons
    // (strerror) included, is in the locale's set, and none of it had to be
    // escaped as bytes that are not UTF-8.
    if (IsAscii(m.path) && m.path.find("\\x") == std::string::npos) {
      EXPECT_TRUE(ValidIn(printed, CharacterSet(GetParam().locale))) << printed;
      EXPECT_EQ(printed.find("\\x"), std::string::npos) << printed;
    }
  }
}

TEST_P(LocaleTest, PrintedTextsStayUtf8) {
  ChildResult run = Run(kRci2prc, {"--print", "good.rci"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  EXPECT_NE(run.out.find("肉じゃが"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("煮る。"), std::string::npos) << run.out;
}

#ifdef M2L_WINDOW_PROGRAM
const std::vector<Message>& WindowProgramMessages() {
  static const std::vector<Message> messages = {
      {"Usage",
       {"--help"},
       true,
       "Usage: mirel2lekto [RECIPE.rci]\n",
       "使い方: mirel2lekto [RECIPE.rci]\n",
       ""},
      {"NoScreen",
       {},
       false,
       "mirel2lekto: needs a screen (no display can be opened); rci2prc converts recipe files "
       "without one\n",
       "mirel2lekto: 画面が必要 (開けるディスプレイがない)。画面なしでのレシピファイルの変換には"
       " rci2prc が使える\n",
       ""},
      {"NotRecipeFile",
       {"献立.rci"},
       false,
       "mirel2lekto: \\xe7\\x8c\\xae\\xe7\\xab\\x8b.rci: not a recipe file, nothing written\n",
       "mirel2lekto: %P: レシピファイルではないため、何も書き出さなかった\n",
       "献立.rci",
       "\\xe7\\x8c\\xae\xe7\xab\\x8b.rci"},
      {"FileError",
       {"none.rci"},
       false,
       "mirel2lekto: none.rci: cannot open file none.rci (No such file or directory)\n",
       "mirel2lekto: %P: ファイル %P を開けない (",
       "none.rci"},
  };
  return messages;
}

TEST_P(LocaleTest, WindowProgramSpeaksTheLocalesLanguageInItsCharacterSet) {
  for (const Message& m : WindowProgramMessages()) {
    SCOPED_TRACE(m.name);
    // Without a screen: the window program's lines on standard error.
    ChildResult run = Run(M2L_BIN_DIR "/mirel2lekto", m.args, {"DISPLAY=", "WAYLAND_DISPLAY="});
    const std::string& printed = m.on_standard_output ? run.out : run.err;
    EXPECT_NE(printed.find(ExpectedText(m, GetParam().locale)), std::string::npos) << printed;
  }
}
#endif

INSTANTIATE_TEST_SUITE_P(Locales, LocaleTest, ::testing::ValuesIn(kLocaleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The bytes themselves, not only what the converter makes of them.
TEST(LocaleBytesTest, EucJpLocaleGetsEucJpBytes) {
  ProgramRun options;
  options.args = {kRci2prc, "--help"};
  options.setup.env = {"LANG=ja_JP.eucJP", kLocales};
  ChildResult run = RunChild(options);
  EXPECT_EQ(run.out.substr(0, 8), "\xbb\xc8\xa4\xa4\xca\xfd: ") << run.out;  // "使い方: "
}

}  // namespace
}  // namespace m2l::test
