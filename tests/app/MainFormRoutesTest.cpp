// The window's routes as a cook meets them: the output format, what the
// status line and the list of files say, the error boxes' detail, and
// conversions that run while the window goes on taking drops and clicks.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QToolButton>
#include <QTreeWidget>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "FormTestSupport.h"
#include "app/MainForm.h"
#include "epub/EpubConversion.h"
#include "platform/TextEncoding.h"
#include "recipe/RciClass.h"
#include "tests/support/ChildProcess.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

class MainFormRoutesTest : public ::testing::Test, public FormFixture {
 protected:
  void SetUp() override {
    fs::create_directory(Dir() / "out");
    WriteSettings("[Setting]\nPath=" + Out() + "\n");
  }
  std::string Out() const { return Dir().string() + "/out/"; }

  std::vector<std::pair<std::string, std::string>> ListRows() {
    form->SpeedButton3->click();
    EXPECT_TRUE(form->RouteList1->isVisible());
    std::vector<std::pair<std::string, std::string>> rows;
    QTreeWidget* files = form->RouteList1->Files;
    for (int i = 0; i < files->topLevelItemCount(); ++i) {
      rows.emplace_back(files->topLevelItem(i)->text(0).toStdString(),
                        files->topLevelItem(i)->text(1).toStdString());
    }
    return rows;
  }

  std::string Status() const { return form->StatusLine->text().toStdString(); }
};

// What rci2prc --format epub writes for the file, at the tests' date.
std::string ExpectedEpub(const std::string& path) {
  TRecipeManagement recipe;
  if (!recipe.LoadFromFile(path)) throw std::runtime_error("does not load: " + path);
  return BuildRecipeEpub(recipe, path, RecipeIdentifier(recipe), kTestEpoch);
}

TEST_F(MainFormRoutesTest, DropAndButtonWriteTheChosenFormat) {
  const std::string x = Put("in/x.rci", RecipeFile("肉じゃが", {.photo = true}));
  const struct {
    const char* name;
    int index;
    const char* extension;
    bool compressed;
  } cases[] = {
      {"PalmDoc, compressed", 0, ".prc", true},
      {"PalmDoc, uncompressed", 0, ".prc", false},
      {"EPUB: the compression box does not apply", 1, ".epub", false},
  };
  for (const auto& c : cases) {
    fs::remove_all(Dir() / "out");
    fs::create_directory(Dir() / "out");
    TForm1& form = Start();
    form.CheckBox1->setChecked(c.compressed);
    form.ComboBox1->setCurrentIndex(c.index);
    Drop({x});
    HandlePostedDrops();
    const fs::path output = Dir() / "out" / (std::string("x") + c.extension);
    const std::string expected = c.index == 1 ? ExpectedEpub(x) : ExpectedDatabase(x, c.compressed);
    EXPECT_EQ(FileBytes(output), expected) << c.name;
    fs::remove(output);
    open_dialog.answers = {x};
    form.SpeedButton1->click();
    WaitForRoutes();
    EXPECT_EQ(FileBytes(output), expected) << c.name << ", by the button";
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir() / "out"), fs::directory_iterator()), 1)
        << c.name;
  }
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(MainFormRoutesTest, StatusLineAndListSayWhatADropDid) {
  const std::string good1 = Put("in/a.rci", RecipeFile("肉じゃが"));
  const std::string damaged = Put("in/b.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  const std::string not_recipe = Put("in/c.rci", DamagedRecipeFile(Damage::kWrongSignature));
  const std::string other = Put("in/d.txt", "a note");
  const std::string good2 = Put("in/e.rci", RecipeFile("親子丼"));
  Start();
  EXPECT_EQ(Status(), "レシピファイルかフォルダーをドロップ");
  Drop({good1, damaged, not_recipe, other, good2});
  HandlePostedDrops();

  // Skipping is no error: no box, but the line and the list say it.
  EXPECT_TRUE(box.messages.empty());
  EXPECT_EQ(Status(), "変換 2 件、スキップ 3 件");
  const std::vector<std::pair<std::string, std::string>> expected = {
      {good1, Out() + "a.prc"},
      {damaged, "skipped: damaged recipe file (" + DamageDetail(Damage::kBlock2Cut) + ")"},
      {not_recipe, "skipped: not a recipe file"},
      {other, "skipped: not a recipe file name"},
      {good2, Out() + "e.prc"},
  };
  EXPECT_EQ(ListRows(), expected);

  // The list follows the next route while it is open.
  Drop({good2});
  HandlePostedDrops();
  EXPECT_EQ(Status(), "変換 1 件、スキップ 0 件");
  EXPECT_EQ(form->RouteList1->Files->topLevelItemCount(), 1);
}

TEST_F(MainFormRoutesTest, ErrorBoxesNameTheFileAndTheReason) {
  const std::string damaged = Put("in/d.rci", DamagedRecipeFile(Damage::kBlock1PastEnd));
  const std::string not_recipe = Put("in/n.rci", "plain text");
  const std::string good = Put("in/g.rci", RecipeFile("肉じゃが"));
  const std::string after = Put("in/h.rci", RecipeFile("親子丼"));
  fs::create_directory(Dir() / "out/g.prc");  // no output can take its place
  const std::string missing = (Dir() / "in/missing.rci").string();
  const struct {
    const char* name;
    std::vector<std::string> dropped;  // empty: chosen with the button
    std::string chosen;
    std::string message;
    std::string detail_begins;
    std::string status;
  } cases[] = {
      {"a damaged file chosen",
       {},
       damaged,
       "読み込みに失敗しました。",
       "ファイル：" + damaged + "\n理由：damaged recipe file (" +
           DamageDetail(Damage::kBlock1PastEnd) + ")",
       "変換 0 件、スキップ 0 件、中止"},
      {"no recipe file chosen",
       {},
       not_recipe,
       "読み込みに失敗しました。",
       "ファイル：" + not_recipe + "\n理由：not a recipe file",
       "変換 0 件、スキップ 0 件、中止"},
      {"a chosen file that is not there",
       {},
       missing,
       "ファイル " + missing + " は開けません",
       "ファイル：" + missing + "\n理由：",
       "変換 0 件、スキップ 0 件、中止"},
      {"an output that cannot be written ends the drop",
       {not_recipe, good, after},
       {},
       "ファイル " + Out() + "g.prc を作成できません",
       "ファイル：" + Out() + "g.prc\n理由：",
       "変換 0 件、スキップ 1 件、中止"},
  };
  for (const auto& c : cases) {
    box.messages.clear();
    box.details.clear();
    Start();
    if (c.dropped.empty()) {
      open_dialog.answers = {c.chosen};
      form->SpeedButton1->click();
      WaitForRoutes();
    } else {
      Drop(c.dropped);
      HandlePostedDrops();
    }
    EXPECT_EQ(box.messages, std::vector<std::string>{c.message}) << c.name;
    ASSERT_EQ(box.details.size(), 1u) << c.name;
    EXPECT_TRUE(box.details[0].starts_with(c.detail_begins)) << c.name << ": " << box.details[0];
    EXPECT_EQ(Status(), c.status) << c.name;
  }
  EXPECT_FALSE(fs::exists(Dir() / "out/h.prc")) << "the drop ended at the error";
}

TEST(RouteReportTest, ErrorDetailLeavesOutWhatIsNotKnown) {
  const struct {
    RouteError error;
    const char* detail;
  } cases[] = {
      {{"m", "/a.rci", "why"}, "ファイル：/a.rci\n理由：why"},
      {{"m", "/a.rci", ""}, "ファイル：/a.rci"},
      {{"m", "", "why"}, "理由：why"},
      {{"m", "", ""}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorDetail(c.error), c.detail) << c.detail;
}

// Holds each conversion before its load until the test lets it go.
class Gate {
 public:
  void Pass(const std::string& input) {
    std::unique_lock lock(mutex_);
    arrived_.push_back(input);
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_ > 0; });
    --open_;
  }
  void Open(int conversions) {
    const std::lock_guard lock(mutex_);
    open_ += conversions;
    changed_.notify_all();
  }
  // Waits until n conversions have come to the gate.
  void AwaitArrivals(std::size_t n) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this, n] { return arrived_.size() >= n; });
  }
  std::vector<std::string> Arrived() {
    const std::lock_guard lock(mutex_);
    return arrived_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> arrived_;
  int open_ = 0;
};

TEST_F(MainFormRoutesTest, DropsAndClicksDuringALongDropWaitAndRunInOrder) {
  const std::string a = Put("in/a.rci", RecipeFile("肉じゃが"));
  const std::string b = Put("in/b.rci", RecipeFile("親子丼"));
  const std::string c = Put("in/c.rci", RecipeFile("豚汁"));
  const std::string d = Put("in/d.rci", RecipeFile("筑前煮"));
  Gate gate;
  before_file = [&gate](const std::string& input, const std::atomic<bool>&) { gate.Pass(input); };
  TForm1& form = Start();

  Drop({a, b});
  DeliverDrops();
  gate.AwaitArrivals(1);
  // The window goes on: its progress shows, a second drop is taken and the
  // recipe button's dialog opens at once.
  while (Status() != "変換中 0 / 2 件")
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  Drop({c});
  DeliverDrops();
  EXPECT_EQ(form.DroppedFiles->Items(), std::vector<std::string>{c});
  open_dialog.answers = {d};
  form.SpeedButton1->click();
  EXPECT_EQ(open_dialog.shown, 1);
  EXPECT_EQ(form.RoutesPending(), 3);
  EXPECT_FALSE(fs::exists(Dir() / "out/a.prc"));

  // A queued route takes the choices as they stand when it starts; the
  // running one keeps those it started with.
  form.CheckBox1->setChecked(false);
  gate.Open(4);
  WaitForRoutes();
  EXPECT_EQ(gate.Arrived(), (std::vector<std::string>{a, b, c, d}));
  for (const std::string& path : {a, b, c, d}) {
    EXPECT_EQ(FileBytes(Out() + fs::path(path).stem().string() + ".prc"),
              ExpectedDatabase(path, path == a || path == b))
        << path;
  }
  EXPECT_EQ(Status(), "変換 1 件、スキップ 0 件");
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(MainFormRoutesTest, ClosingDuringADropEndsAfterTheCurrentFileAndDropsTheQueue) {
  const std::string a = Put("in/a.rci", RecipeFile("肉じゃが"));
  const std::string b = Put("in/b.rci", RecipeFile("親子丼"));
  const std::string c = Put("in/c.rci", RecipeFile("豚汁"));
  std::atomic<bool> arrived = false;
  // The first file waits until the window is closing, then converts.
  before_file = [&arrived](const std::string&, const std::atomic<bool>& stop) {
    arrived = true;
    while (!stop.load()) std::this_thread::yield();
  };
  TForm1& form = Start();
  form.ComboBox1->setCurrentIndex(1);
  Drop({a, b});
  Drop({c});
  DeliverDrops();
  while (!arrived.load()) std::this_thread::yield();

  Destroy();
  EXPECT_EQ(FileBytes(Out() + "a.epub"), ExpectedEpub(a));
  EXPECT_FALSE(fs::exists(Out() + "b.epub"));
  EXPECT_FALSE(fs::exists(Out() + "c.epub"));
  // No temporary file is left, and the settings are written after the
  // conversion thread has ended.
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir() / "out"), fs::directory_iterator()), 1);
  EXPECT_EQ(Settings(), "[Setting]\nPath=" + Out() + "\nCompressed=1\nFormat=epub\n");
  EXPECT_TRUE(box.messages.empty());
}

}  // namespace
}  // namespace m2l::test

namespace m2l::test {
namespace {

// A dropped folder against what rci2prc --book writes for it.
class WindowBookTest : public MainFormRoutesTest {
 protected:
  // rci2prc --book OUT --title TITLE FOLDER/, at the tests' date.
  std::optional<std::string> Rci2prcBook(const std::string& format, const std::string& title,
                                         const std::string& folder) {
    const std::string book = (Dir() / "cli" / ("book." + format)).string();
    fs::create_directories(Dir() / "cli");
    ChildSetup setup;
    setup.env = {kTestEpochSetting};
    const ChildResult run = RunChild(setup, {M2L_BIN_DIR "/rci2prc", "--format", format, "--book",
                                             book, "--title", title, "-q", folder + "/"});
    // 1 when a file was skipped, as in the folders here.
    EXPECT_LE(run.exit_status, 1) << run.err;
    std::optional<std::string> bytes = FileBytes(book);
    EXPECT_TRUE(bytes.has_value()) << run.err;
    return bytes;
  }
};

TEST_F(WindowBookTest, DroppedFolderIsTheBookRci2prcMakesAndFilesBesideItConvertAsBefore) {
  const std::string folder = (Dir() / "in/和食").string();
  Put("in/和食/b.rci", RecipeFile("肉じゃが", {.photo = true}));
  Put("in/和食/a/z.rci", RecipeFile("親子丼"));
  Put("in/和食/c.rci", DamagedRecipeFile(Damage::kBlock2Cut));
  Put("in/和食/note.txt", "a note");
  const std::string dotted = (Dir() / "in/2019.03").string();
  Put("in/2019.03/x.rci", RecipeFile("豚汁"));
  const std::string loose = Put("in/y.rci", RecipeFile("筑前煮"));
  const std::string empty = (Dir() / "in/空").string();
  fs::create_directories(empty);
  for (const char* format : {"prc", "epub"}) {
    fs::remove_all(Dir() / "out");
    fs::create_directory(Dir() / "out");
    TForm1& form = Start();
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findData(QString(format)));
    Drop({folder, loose, dotted, empty});
    HandlePostedDrops();
    const std::string ext = std::string(".") + format;
    EXPECT_EQ(FileBytes(Out() + "和食" + ext), Rci2prcBook(format, "和食", folder)) << format;
    // The whole folder name, not the output-name rule.
    EXPECT_EQ(FileBytes(Out() + "2019.03" + ext), Rci2prcBook(format, "2019.03", dotted)) << format;
    EXPECT_TRUE(fs::exists(Out() + "y" + ext)) << format;
    EXPECT_FALSE(fs::exists(Out() + "空" + ext)) << format;
    EXPECT_EQ(Status(), "変換 4 件、スキップ 2 件") << format;
    const auto rows = ListRows();
    ASSERT_EQ(rows.size(), 5u) << format;
    EXPECT_EQ(rows[0], std::pair(folder, Out() + "和食" + ext));
    EXPECT_EQ(rows[1].first, folder + "/c.rci");
    EXPECT_TRUE(rows[1].second.starts_with("skipped: damaged recipe file (")) << rows[1].second;
    EXPECT_EQ(rows[4],
              std::pair(empty, "no recipe for the book; " + Out() + "空" + ext + " not written"));
    EXPECT_TRUE(box.messages.empty()) << format;
  }
}

// A dropped folder's name titles its book as rci2prc makes an output's name
// readable: a name that is no UTF-8 reads as code page 932 (an old
// archive's) only when it decodes wholly and holds a two-byte character; a
// byte that is still no UTF-8 shows as U+FFFD, which a PalmDoc title, holding
// Shift-JIS alone, shows as 〓 like every character without a Shift-JIS
// form. The book's file keeps the name's bytes.
TEST_F(WindowBookTest, FolderNameTitlesTheBookAsRci2prcReadsAName) {
  struct Case {
    const char* name;
    std::string folder;  // the folder's name, as its bytes
    const char* format;
    const char* title;  // the --title that gives rci2prc's book the same bytes
  };
  const std::vector<Case> cases = {
      {"code page 932", Sjis("和食"), "prc", "和食"},
      {"code page 932, EPUB", Sjis("和食"), "epub", "和食"},
      {"code page 932 in part", "\xe9t\xe9", "prc", "〓t〓"},
      {"half-width kana alone", "\xb6\xdd", "prc", "〓〓"},
      {"UTF-8 without a Shift-JIS form", "🍣鮨", "prc", "〓鮨"},
      {"UTF-8 without a Shift-JIS form, EPUB", "🍣鮨", "epub", "🍣鮨"},
  };
  TForm1& form = Start();
  for (const Case& c : cases) {
    const std::string folder = (Dir() / "in" / c.folder).string();
    Put("in/" + c.folder + "/a.rci", RecipeFile("肉じゃが"));
    form.ComboBox1->setCurrentIndex(form.ComboBox1->findData(QString(c.format)));
    Drop({folder});
    HandlePostedDrops();
    EXPECT_TRUE(box.messages.empty()) << c.name << ": " << box.messages.front();
    EXPECT_EQ(FileBytes(Out() + c.folder + "." + c.format), Rci2prcBook(c.format, c.title, folder))
        << c.name;
  }
}

}  // namespace
}  // namespace m2l::test
