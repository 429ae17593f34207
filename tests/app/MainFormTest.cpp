/*
 * Tests the window through its layout, timer, drops, buttons, settings file and command-line
 * argument. A typical test writes settings and recipes into the scratch folder, calls Start, acts
 * by events or clicks, waits for the routes and compares whole output files with ExpectedDatabase.
 * Dropped and chosen files convert on another thread, so their results may be checked only after
 * HandlePostedDrops or WaitForRoutes; the command-line route has ended when Start returns.
 * Settings are read in Start and written in Destroy, so the written file is checked after Destroy.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>

#include "FormTestSupport.h"
#include "app/MainForm.h"
#include "convert/RecipePaths.h"
#include "platform/MessageLine.h"
#include "platform/ProfileFile.h"
#include "platform/StringList.h"
#include "platform/TextEncoding.h"

namespace m2l::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a new fixture, but the cases looped over inside one test share its folder, box,
// log and dialogs, so a loop must reset whatever its checks read.
class MainFormTest : public ::testing::Test, public FormFixture {};

// These classes share no accessor for their text, so each is tried in turn. A widget of another
// class, such as the format list, gives an empty string, which the table below writes as "".
QString Caption(const QWidget* widget) {
  if (auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(widget)) return button->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(widget)) return edit->text();
  return {};
}

TEST_F(MainFormTest, ComponentsStandWhereTheTableSays) {
  TForm1& form = Make();
  const struct {
    const char* name;
    QRect geometry;
    const char* caption;
  } table[] = {
      {"Bevel1", {8, 40, 265, 42}, ""},
      {"Label1", {16, 48, 42, 12}, "出力先："},
      {"SpeedButton1", {184, 16, 87, 22}, "レシピ選択"},
      {"SpeedButton2", {240, 64, 23, 22}, "..."},
      {"Image2", {144, 4, 32, 32}, ""},
      {"Image1", {8, 4, 32, 32}, ""},
      {"Image3", {40, 12, 16, 16}, ""},
      {"Edit1", {16, 64, 225, 20}, ""},
      {"CheckBox1", {16, 88, 73, 17}, "圧縮する"},
      // Below the system's components: the format list on the compression
      // box's row, and the status line's row below the system's height.
      {"Label2", {104, 90, 36, 13}, "形式："},
      {"ComboBox1", {140, 86, 116, 20}, ""},
      {"StatusLine", {8, 110, 222, 18}, "レシピファイルかフォルダーをドロップ"},
      {"SpeedButton3", {234, 108, 40, 22}, "一覧"},
  };
  // Children in creation order, which is painting order.
  std::vector<std::string> order;
  for (QObject* child : form.children()) {
    // Children that are no widgets are not painted and have no row in the table, so they are left
    // out of the order.
    if (child->isWidgetType()) order.push_back(child->objectName().toStdString());
  }
  std::vector<std::string> expected_order;
  for (const auto& row : table) {
    expected_order.push_back(row.name);
    auto* widget = form.findChild<QWidget*>(row.name);
    // ASSERT rather than EXPECT, because the next lines dereference the widget.
    ASSERT_NE(widget, nullptr) << row.name;
    EXPECT_EQ(widget->geometry(), row.geometry) << row.name;
    EXPECT_EQ(Caption(widget), QString::fromUtf8(row.caption)) << row.name;
  }
  expected_order.push_back("RouteList1");  // the list of the last route's files, a window
  EXPECT_EQ(order, expected_order);

  EXPECT_EQ(form.windowTitle(), QString::fromUtf8("ミレルのレシピ　ｔｏ　Ｌｅｋｔｏ"));
  EXPECT_EQ(form.size(), QSize(280, 132));
  // An equal minimum and maximum keep the user from resizing the window, which the fixed
  // geometries above rely on.
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(form.windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_EQ(form.font().pixelSize(), 12);
  // QFontInfo tells which font is really used, while font() holds only the one asked for; this
  // fails where the family is not installed.
  EXPECT_EQ(QFontInfo(form.font()).family(), "IPAPGothic");

  EXPECT_TRUE(form.CheckBox1->isChecked());
  EXPECT_TRUE(form.Edit1->isReadOnly());
  EXPECT_EQ(form.Timer1->interval(), 200);
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_FALSE(form.SpeedButton1->icon().isNull());
}

TEST_F(MainFormTest, OnlyEdit1CheckBox1AndTheFormatListTakeTheKeyboardInThatOrder) {
  TForm1& form = Make();
  std::vector<QWidget*> tab_chain;
  QWidget* widget = &form;
  // The focus chain is a ring that leads back to the form. The test stands at the end of the loop
  // because widget starts as the form itself, and a test at the top would stop before the first
  // step.
  do {
    widget = widget->nextInFocusChain();
    // TabFocus is one bit of the policy, so a widget that takes both Tab and clicks counts, and
    // one that takes clicks alone does not.
    if (widget != &form && (widget->focusPolicy() & Qt::TabFocus)) tab_chain.push_back(widget);
  } while (widget != &form);
  EXPECT_EQ(tab_chain, (std::vector<QWidget*>{form.Edit1, form.CheckBox1, form.ComboBox1}));
  EXPECT_EQ(form.SpeedButton1->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.SpeedButton2->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(form.SpeedButton3->focusPolicy(), Qt::NoFocus);
}

// A caption wider or taller than its control would be cut off (the
// system's own controls keep their sizes).
TEST_F(MainFormTest, EveryNewCaptionFitsItsControlAndEveryControlHasATooltip) {
  TForm1& form = Make();
  for (QWidget* widget : std::initializer_list<QWidget*>{form.Label2, form.SpeedButton3}) {
    // The width is held against the size hint, which includes the control's own margins; the
    // height only against the font's line height.
    EXPECT_LE(widget->sizeHint().width(), widget->width()) << widget->objectName().toStdString();
    EXPECT_LE(widget->fontMetrics().height(), widget->height())
        << widget->objectName().toStdString();
  }
  for (int i = 0; i < form.ComboBox1->count(); ++i) {
    // The 24 pixels are kept free beside the text: in a list 116 pixels wide an item's text may
    // take at most 92.
    EXPECT_LE(form.ComboBox1->fontMetrics().horizontalAdvance(form.ComboBox1->itemText(i)) + 24,
              form.ComboBox1->width());
  }
  // The widest status line: five-digit counts, and an error set so that StatusText also adds its
  // ending for a route that was broken off.
  RouteReport longest;
  longest.converted = longest.skipped = 99999;
  longest.error = RouteError{};
  for (const std::string& text :
       {IdleStatusText(), ProgressText(99999, 99999), StatusText(longest)}) {
    EXPECT_LE(form.StatusLine->fontMetrics().horizontalAdvance(QString::fromStdString(text)),
              form.StatusLine->contentsRect().width())
        << text;
  }
  for (QWidget* widget : std::initializer_list<QWidget*>{form.SpeedButton1, form.SpeedButton2,
                                                         form.ComboBox1, form.CheckBox1}) {
    EXPECT_FALSE(widget->toolTip().isEmpty()) << widget->objectName().toStdString();
  }
}

TEST_F(MainFormTest, TimerMovesImage3AlongItsPath) {
  // The counts stand on both sides of each return to the start: 11 events give 40 + 8 * 11 = 128,
  // the rightmost place, 12 give 40 again, and 25 give 48.
  for (int n : {0, 1, 2, 11, 12, 13, 23, 24, 25}) {
    // A new window for each count puts Image3 back at 40. The event loop does not run here, so
    // Timer1 cannot add steps to those called by hand.
    TForm1& form = Make();
    for (int i = 0; i < n; ++i) {
      form.Timer1Timer();
      ASSERT_GE(form.Image3->x(), 40);
      ASSERT_LE(form.Image3->x(), 128);
    }
    EXPECT_EQ(form.Image3->x(), 40 + 8 * (n % 12)) << n << " events";
    EXPECT_EQ(form.Image3->y(), 12);
    // isHidden asks for the widget's own state; isVisible would also be false whenever the window
    // itself is not shown.
    EXPECT_FALSE(form.Image3->isHidden());
  }
}

TEST_F(MainFormTest, DropConvertsRecipeFilesInOrderAfterTheDragHasEnded) {
  WriteSettings("[Setting]\nPath=" + Dir().string() + "/out/\n");
  fs::create_directory(Dir() / "out");
  const std::string x = Put("in/x.rci", RecipeFile("肉じゃが"));
  const std::string y = Put("in/y.RCI", RecipeFile("親子丼"));
  // A loadable recipe under another extension, so that its name alone can be what keeps it from
  // being converted.
  const std::string z = Put("in/z.txt", RecipeFile("豚汁"));
  TForm1& form = Start();

  Drop({x, y, z}, {"https://example.org/w.rci"});
  // Drop sends its events synchronously, so a file present at this point would have been written
  // inside the drop event, while the file manager was still waiting.
  EXPECT_FALSE(fs::exists(Dir() / "out/x.prc")) << "converted inside the drop event";
  HandlePostedDrops();

  EXPECT_EQ(FileBytes(Dir() / "out/x.prc"), ExpectedDatabase(x, true));
  EXPECT_EQ(FileBytes(Dir() / "out/y.prc"), ExpectedDatabase(y, true));
  EXPECT_FALSE(fs::exists(Dir() / "out/z.prc"));
  // The list keeps every local file of the drop, even z.txt which was not converted; the web
  // address is left out.
  EXPECT_EQ(form.DroppedFiles->Items(), (std::vector<std::string>{x, y, z}));
  EXPECT_TRUE(box.messages.empty());
}

// Recipe files unpacked from Japanese archives often have Shift-JIS names,
// which are no valid UTF-8: the path is the drop's bytes, never a QString.
TEST_F(MainFormTest, DroppedNamesAreTheOperatingSystemsBytes) {
  WriteSettings("[Setting]\nPath=" + Dir().string() + "/out/\n");
  fs::create_directory(Dir() / "out");
  const std::string sjis = Sjis("肉じゃが");
  // The second name holds characters with a meaning in URLs: "%", "#", "?" and the blank travel as
  // %25, %23, %3F and %20, and a path decoded wrongly would be cut or changed. The third holds a
  // control character.
  const std::string names[] = {sjis + ".rci", "100% #1 ?.rci", "tab\there.rci"};
  std::vector<std::string> paths;
  for (const std::string& name : names) paths.push_back(Put("in/" + name, RecipeFile("肉じゃが")));
  TForm1& form = Start();

  Drop(paths);
  HandlePostedDrops();
  // The streamed text is evaluated only when the check fails, and then there is a message, so
  // front() is not called on an empty vector.
  EXPECT_TRUE(box.messages.empty()) << box.messages.front();
  EXPECT_EQ(form.DroppedFiles->Items(), paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    // The failure message prints the name escaped, since it may hold a tab or bytes that are no
    // UTF-8.
    EXPECT_EQ(FileBytes(Dir() / "out" / (OutputFileName(names[i]))),
              ExpectedDatabase(paths[i], true))
        << EscapeForTerminal(names[i]);
  }
}

TEST_F(MainFormTest, DropSkipsWhatDoesNotLoadAndStopsAtTheFirstError) {
  WriteSettings("[Setting]\nPath=" + Dir().string() + "/out/\n");
  fs::create_directory(Dir() / "out");
  const std::string not_recipe = Put("in/a.rci", "plain text");
  const std::string damaged = Put("in/b.rci", DamagedRecipeFile(Damage::kBlock1PastEnd));
  const std::string good = Put("in/c.rci", RecipeFile("肉じゃが"));
  // Gone between the drop and its conversion: the open error.
  const std::string gone = (Dir() / "in/d.rci").string();
  const std::string after = Put("in/e.rci", RecipeFile("親子丼"));
  Start();

  // The two files that do not load stand before the good one, so its output shows that they were
  // skipped; the file after the missing one shows that an open error ends the drop.
  Drop({not_recipe, damaged, good, gone, after});
  HandlePostedDrops();
  EXPECT_FALSE(fs::exists(Dir() / "out/a.prc"));
  EXPECT_FALSE(fs::exists(Dir() / "out/b.prc"));
  EXPECT_EQ(FileBytes(Dir() / "out/c.prc"), ExpectedDatabase(good, true));
  EXPECT_FALSE(fs::exists(Dir() / "out/e.prc"));
  // Exactly one message: the skipped files must not bring up a box of their own.
  EXPECT_EQ(box.messages, (std::vector<std::string>{"ファイル " + gone + " は開けません"}));

  // The program goes on: the next drop converts.
  Drop({after});
  HandlePostedDrops();
  EXPECT_TRUE(fs::exists(Dir() / "out/e.prc"));
}

// A link or a hard link at an output's name that leads to a file of the drop
// must not let the output replace that recipe file: the drop stops there with
// the create error, and the recipe stays as it was.
TEST_F(MainFormTest, AnOutputThatWouldReplaceADroppedFileIsRefused) {
  const struct {
    const char* name;
    bool hard_link;
  } cases[] = {{"symbolic link", false}, {"hard link", true}};
  for (const auto& c : cases) {
    // Also clears the link of the case before. remove_all deletes a symbolic link itself, not the
    // recipe it leads to.
    fs::remove_all(Dir() / "out");
    fs::create_directory(Dir() / "out");
    WriteSettings("[Setting]\nPath=" + Dir().string() + "/out/\n");
    const std::string first = Put("in/a.rci", RecipeFile("肉じゃが"));
    const std::string second = Put("in/b.rci", RecipeFile("親子丼"));
    // The name that a.rci's output gets, made to lead to b.rci, the second file of the same drop.
    const fs::path trap = Dir() / "out/a.prc";
    if (c.hard_link) {
      // A hard link is a second name for the same file, so resolving paths does not reveal it;
      // only the file's identity does.
      fs::create_hard_link(second, trap);
    } else {
      fs::create_symlink(second, trap);
    }
    const auto before = FileBytes(second);
    Start();
    box.messages.clear();

    Drop({first, second});
    HandlePostedDrops();
    EXPECT_EQ(FileBytes(second), before) << c.name;
    EXPECT_EQ(box.messages,
              (std::vector<std::string>{"ファイル " + trap.string() + " を作成できません"}))
        << c.name;
    // b.rci would convert without trouble by itself, so a missing b.prc means that the drop did
    // not go on after the refusal.
    EXPECT_FALSE(fs::exists(Dir() / "out/b.prc")) << c.name << ": the drop stops at the error";
  }
}

TEST_F(MainFormTest, DropOutputPathIsTheOutputFolderAsAPlainPrefix) {
  const std::string first = Put("in1/s.rci", RecipeFile("肉じゃが"));
  const std::string second = Put("in2/s.rci", RecipeFile("親子丼"));
  fs::create_directory(Dir() / "out");
  // The current folder belongs to the whole process, so it is put back at the end. The checks in
  // between are EXPECTs, which do not leave the test before that line.
  const std::string cwd = fs::current_path().string();
  fs::create_directory(Dir() / "cwd");
  fs::current_path(Dir() / "cwd");
  const struct {
    const char* name;
    std::string folder;
    fs::path output;
  } cases[] = {
      {"a folder ending in /", Dir().string() + "/out/", Dir() / "out/s.prc"},
      {"no final delimiter: the name is appended", Dir().string() + "/out/pre",
       Dir() / "out/pres.prc"},
      {"empty: the current folder", "", Dir() / "cwd/s.prc"},
  };
  // The output path is the setting's text followed directly by the file name: ".../out/pre" and
  // "s.prc" make ".../out/pres.prc", and an empty setting leaves "s.prc", which the current folder
  // resolves.
  for (const auto& c : cases) {
    WriteSettings("[Setting]\nPath=" + c.folder + "\n");
    Start();
    // Same-named files of one drop: the later one's output replaces the first.
    Drop({first, second});
    HandlePostedDrops();
    EXPECT_EQ(FileBytes(c.output), ExpectedDatabase(second, true)) << c.name;
  }
  fs::current_path(cwd);
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(MainFormTest, DroppedPathsAreNotCutAtAnyLength) {
  // Each turn adds 41 bytes, so the length goes from 2 to 330 in eight turns. The path grows by
  // many folders of 40 bytes because file systems commonly limit a single name to 255.
  std::string relative = "in";
  while (relative.size() < 300) relative += "/" + std::string(40, 'd');
  const std::string long_path = Put(relative + "/long.rci", RecipeFile("肉じゃが"));
  // Without a path this long the checks below would prove nothing, so the test ends here if the
  // scratch folder gives a shorter one.
  ASSERT_GT(long_path.size(), 260u);
  WriteSettings("[Setting]\nPath=" + Dir().string() + "/\n");
  TForm1& form = Start();
  Drop({long_path});
  HandlePostedDrops();
  EXPECT_EQ(form.DroppedFiles->Items(), std::vector<std::string>{long_path});
  EXPECT_TRUE(fs::exists(Dir() / "long.prc"));
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(MainFormTest, CompressionIsReadWhenEachConversionStarts) {
  WriteSettings("[Setting]\nPath=" + Dir().string() + "/\n");
  const std::string x = Put("in/x.rci", RecipeFile("肉じゃが"));
  const std::string y = Put("in/y.rci", RecipeFile("親子丼"));
  TForm1& form = Start();
  Drop({x});
  HandlePostedDrops();
  // Cleared only after x's route has ended, so x must come out compressed and y not.
  form.CheckBox1->setChecked(false);
  Drop({y});
  HandlePostedDrops();
  EXPECT_EQ(FileBytes(Dir() / "x.prc"), ExpectedDatabase(x, true));
  EXPECT_EQ(FileBytes(Dir() / "y.prc"), ExpectedDatabase(y, false));
  // Shows that the two forms of y differ; if they were equal, the check before would pass whatever
  // the box said.
  EXPECT_NE(ExpectedDatabase(y, true), ExpectedDatabase(y, false));
}

TEST_F(MainFormTest, RecipeButtonConvertsTheChosenFile) {
  // The button takes a chosen file by its content, so a recipe named .txt converts here although a
  // drop skips it.
  const std::string recipe = Put("in/r.txt", RecipeFile("肉じゃが"));
  const std::string not_recipe = Put("in/n.rci", "plain text");
  const std::string damaged = Put("in/d.rci", DamagedRecipeFile(Damage::kBlock1PastEnd));
  const std::string missing = (Dir() / "in/missing.rci").string();
  const struct {
    const char* name;
    std::optional<std::string> chosen;
    std::vector<std::string> messages;
    std::optional<std::string> output;
  } cases[] = {
      {"any extension that loads", recipe, {}, "r.prc"},
      {"cancelled", std::nullopt, {}, std::nullopt},
      {"not a recipe file", not_recipe, {"読み込みに失敗しました。"}, std::nullopt},
      {"damaged", damaged, {"読み込みに失敗しました。"}, std::nullopt},
      {"a typed name of no file", missing, {"ファイル " + missing + " は開けません"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Each case writes into a folder of its own, so the listing below holds only what that case
    // left there.
    const fs::path out = Dir() / "out" / c.name;
    fs::create_directories(out);
    WriteSettings("[Setting]\nPath=" + out.string() + "/\n");
    box.messages.clear();
    open_dialog.answers = {c.chosen};
    TForm1& form = Start();
    form.SpeedButton1->click();
    WaitForRoutes();
    // A cancel is queued as nullopt rather than left out, so an empty queue proves in every case
    // that the dialog was opened.
    EXPECT_EQ(open_dialog.answers.size(), 0u) << c.name;
    EXPECT_EQ(box.messages, c.messages) << c.name;
    std::vector<std::string> written;
    // Lists the whole folder instead of asking for one name, so a partial or temporary file left
    // behind fails the case too.
    for (const auto& entry : fs::directory_iterator(out)) {
      written.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(written, c.output ? std::vector<std::string>{*c.output} : std::vector<std::string>{})
        << c.name;
  }
  EXPECT_EQ(FileBytes(Dir() / "out/any extension that loads/r.prc"),
            ExpectedDatabase(recipe, true));
}

TEST_F(MainFormTest, FolderButtonSetsTheOutputFolderWithAFinalDelimiter) {
  const std::string start = Dir().string() + "/start/";
  const struct {
    const char* name;
    std::optional<std::string> chosen;
    std::string folder;
  } cases[] = {
      {"a folder", "/srv/recipes out", "/srv/recipes out/"},
      {"already ending in /", "/srv/r/", "/srv/r/"},
      {"the root", "/", "/"},
      {"cancelled", std::nullopt, start},
  };
  for (const auto& c : cases) {
    WriteSettings("[Setting]\nPath=" + start + "\nCompressed=0\n");
    folder_chooser.answers = {c.chosen};
    folder_chooser.instructions.clear();
    TForm1& form = Start();
    // No wait is needed: click() runs the button's handler before it returns, and choosing a
    // folder starts no route.
    form.SpeedButton2->click();
    EXPECT_EQ(folder_chooser.instructions, std::vector<std::string>{"出力先"}) << c.name;
    EXPECT_EQ(form.OutputFolder, c.folder) << c.name;
    // The text equals the folder only while it fits Edit1, 225 bytes at one pixel a byte; a longer
    // folder would be shown shortened.
    EXPECT_EQ(form.Edit1->text().toStdString(), c.folder) << c.name;
    Destroy();
    // The file had no Format key, so the exit adds one with the default, prc.
    EXPECT_EQ(Settings(), "[Setting]\nPath=" + c.folder + "\nCompressed=0\nFormat=prc\n") << c.name;
  }
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(MainFormTest, SettingsAreReadAtStartAndWrittenAtEveryExit) {
  const std::string def = DefaultFolder();
  // The written text shows how the file is updated: a key already there keeps its place and gets
  // the new value, missing keys are added after it in the order Path, Compressed, Format, and an
  // added line takes the file's own line ending, as in the case with "\r\n".
  const struct {
    const char* name;
    std::optional<std::string> file;
    std::string folder;
    bool checked;
    std::string written;
  } cases[] = {
      {"no file", std::nullopt, def, true,
       "[Setting]\nPath=" + def + "\nCompressed=1\nFormat=prc\n"},
      {"compressed 0", "[Setting]\nCompressed=0\n", def, false,
       "[Setting]\nCompressed=0\nPath=" + def + "\nFormat=prc\n"},
      {"compressed 2 is written back as 1", "[Setting]\r\nPath=/o/\r\nCompressed=2\r\n", "/o/",
       true, "[Setting]\r\nPath=/o/\r\nCompressed=1\r\nFormat=prc\r\n"},
      {"compressed abc is the default", "[Setting]\nCompressed=abc\n", def, true,
       "[Setting]\nCompressed=1\nPath=" + def + "\nFormat=prc\n"},
      {"empty path", "[Setting]\nPath=\nCompressed=1\n", "", true,
       "[Setting]\nPath=\nCompressed=1\nFormat=prc\n"},
      {"path without final delimiter", "[Setting]\nPath=/o/pre\n", "/o/pre", true,
       "[Setting]\nPath=/o/pre\nCompressed=1\nFormat=prc\n"},
  };
  for (const auto& c : cases) {
    // Removes what the exit of the case before wrote, or the case without a file would read it.
    fs::remove(SettingsPath());
    if (c.file) WriteSettings(*c.file);
    TForm1& form = Start();
    EXPECT_EQ(form.OutputFolder, c.folder) << c.name;
    EXPECT_EQ(form.CheckBox1->isChecked(), c.checked) << c.name;
    EXPECT_EQ(form.Edit1->text().toStdString(), c.folder) << c.name;
    Destroy();
    EXPECT_EQ(Settings(), c.written) << c.name;
  }
  EXPECT_TRUE(box.messages.empty());
}

// Files of the older version have no Format key and keep PalmDoc; the old
// rules read a file of this version as they always did.
TEST_F(MainFormTest, FormatKeyChoosesTheFormatAndIsWrittenAtEveryExit) {
  const struct {
    const char* name;
    std::optional<std::string> value;
    std::string_view format;  // chosen, and written back
  } cases[] = {
      {"missing", std::nullopt, "prc"},
      {"prc", "prc", "prc"},
      {"epub", "epub", "epub"},
      {"EPUB in capitals", "EPUB", "epub"},
      {"Epub mixed", "ePub", "epub"},
      {"blanks around", "  epub  ", "epub"},
      {"empty", "", "prc"},
      {"another format", "pdf", "prc"},
      {"epub with more", "epub3", "prc"},
      {"a number", "1", "prc"},
  };
  for (const auto& c : cases) {
    // A missing key and a key with an empty value are different inputs, so the whole line is left
    // out when there is no value.
    WriteSettings("[Setting]\nPath=/o/\nCompressed=0\n" +
                  (c.value ? "Format=" + *c.value + "\n" : std::string()));
    TForm1& form = Start();
    // Case and surrounding blanks do not matter, but the whole word must match: "ePub" chooses
    // epub, while "epub3" falls back to prc.
    EXPECT_EQ(form.ChosenFormat().name, c.format) << c.name;
    EXPECT_EQ(form.ComboBox1->currentText(),
              QString::fromUtf8(c.format == "epub" ? "EPUB (.epub)" : "Lekto (.prc)"))
        << c.name;
    // The compression box applies to PalmDoc alone and keeps its state.
    EXPECT_EQ(form.CheckBox1->isEnabled(), c.format == "prc") << c.name;
    EXPECT_FALSE(form.CheckBox1->isChecked()) << c.name;
    Destroy();
    // The exit writes the chosen format's own name, not the text it read: "EPUB" comes back as
    // "epub" and "pdf" as "prc".
    EXPECT_EQ(Settings(),
              "[Setting]\nPath=/o/\nCompressed=0\nFormat=" + std::string(c.format) + "\n")
        << c.name;
  }
  EXPECT_TRUE(box.messages.empty());
}

TEST_F(MainFormTest, FormatChosenInTheListIsKeptAcrossARestart) {
  WriteSettings("[Setting]\nPath=/o/\n");
  TForm1& form = Start();
  form.ComboBox1->setCurrentIndex(1);
  EXPECT_FALSE(form.CheckBox1->isEnabled());
  // The box is disabled for EPUB but stays checked, which is why Compressed=1 is written below.
  EXPECT_TRUE(form.CheckBox1->isChecked());
  Destroy();
  EXPECT_EQ(Settings(), "[Setting]\nPath=/o/\nCompressed=1\nFormat=epub\n");
  // The second Start builds a new window from the saved file and deletes the first one, so form
  // must not be used from here on.
  TForm1& again = Start();
  EXPECT_EQ(again.ChosenFormat().name, "epub");
  again.ComboBox1->setCurrentIndex(0);
  EXPECT_TRUE(again.CheckBox1->isEnabled());
  Destroy();
  EXPECT_EQ(Settings(), "[Setting]\nPath=/o/\nCompressed=1\nFormat=prc\n");
}

TEST_F(MainFormTest, SettingsAreWrittenAtExitEvenWhenNothingChanged) {
  WriteSettings("[Setting]\nPath=/o/\nCompressed=0\n");
  Start();
  // With the file gone after it was read, whatever Settings finds below was written by Destroy,
  // from the values the window held.
  fs::remove(SettingsPath());
  Destroy();
  EXPECT_EQ(Settings(), "[Setting]\nPath=/o/\nCompressed=0\nFormat=prc\n");
}

TEST_F(MainFormTest, Edit1ShowsTheOutputFolderShortenedToItsWidth) {
  // The whole path is 328 bytes. Its last two folders behind "/.../" take 5 + 100 + 5 = 110
  // pixels; with the folder of 120 letters they would take 231, more than the 225 there are.
  const std::string deep = "/" + std::string(100, 'a') + "/" + std::string(120, 'b') + "/" +
                           std::string(100, 'c') + "/Out/";
  WriteSettings("[Setting]\nPath=" + deep + "\n");
  TForm1& form = Start();
  // One pixel a byte: 225 pixels hold "/.../" and the last two folders, but
  // not the last three.
  EXPECT_EQ(form.Edit1->text().toStdString(), "/.../" + std::string(100, 'c') + "/Out/");
  // Only the display is shortened; outputs and the settings file need the full folder.
  EXPECT_EQ(form.OutputFolder, deep);
}

TEST_F(MainFormTest, SettingsThatCannotBeWrittenAreReportedAndKept) {
  Put("file", "x");
  // A regular file in the place of the parent folder makes the write fail for every user, whereas
  // root would get past permission bits. The path must be set before Start, which hands it to the
  // window.
  settings_path = (Dir() / "file/mirel2lekto.ini").string();  // a file in its folder's place
  Start();
  Destroy();
  EXPECT_EQ(box.messages, std::vector<std::string>{SettingsPath() + " に書き込めません"});
  EXPECT_EQ(FileBytes(Dir() / "file"), "x");
  // Destroy runs FormDestroy but does not delete the window, so the form can still be asked; the
  // failed write did not keep DroppedFiles from being given up.
  EXPECT_EQ(form->DroppedFiles, nullptr);
}

TEST_F(MainFormTest, RefusedSettingsFileIsNotReadNorRewrittenAndGetsOneLine) {
  const struct {
    const char* name;
    std::function<void(const std::string&)> make;
    const char* reason;
  } cases[] = {
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       "not a regular file"},
      {"a link to a device", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
       "not a regular file"},
      {"a folder", [](const std::string& p) { fs::create_directory(p); }, "not a regular file"},
      {"larger than 64 KB",
       [this](const std::string&) {
         // The settings stand at the front and the filler takes the file past the limit, so
         // reading just its beginning would show as /big/ and a cleared box in the checks below.
         WriteSettings("[Setting]\nPath=/big/\nCompressed=0\n" + std::string(kMaxProfileSize, ';'));
       },
       "larger than 64 KB"},
  };
  const std::string recipe = Put("in/a.rci", RecipeFile("肉じゃが"));
  for (const auto& c : cases) {
    // remove_all, because the case before may have left a folder; of a link it removes only the
    // link.
    fs::remove_all(SettingsPath());
    c.make(SettingsPath());
    // symlink_status does not follow links, so a link replaced by a regular file would be noticed.
    const auto before = fs::symlink_status(SettingsPath()).type();
    // Holds the bytes, not a length. For the FIFO, the device and the folder it is nullopt, and
    // there the type alone tells that nothing was replaced.
    const auto size = FileBytes(SettingsPath());
    log.str("");
    box.messages.clear();
    fs::remove(Dir() / "in/a.prc");

    // The command-line route still converts, with the defaults.
    TForm1& form = Start(recipe);
    EXPECT_EQ(form.OutputFolder, DefaultFolder()) << c.name;
    EXPECT_TRUE(form.CheckBox1->isChecked()) << c.name;
    EXPECT_EQ(form.ExitStatus(), 0) << c.name;
    EXPECT_EQ(FileBytes(Dir() / "in/a.prc"), ExpectedDatabase(recipe, true)) << c.name;
    Destroy();
    // Compared after Destroy and as a whole: the exit must leave the file alone without adding a
    // second line to the log.
    EXPECT_EQ(log.str(), "mirel2lekto: " + SettingsPath() +
                             ": settings file not read; the defaults hold and it is kept (" +
                             c.reason + ")\n")
        << c.name;
    EXPECT_TRUE(box.messages.empty()) << c.name;
    EXPECT_EQ(fs::symlink_status(SettingsPath()).type(), before) << c.name;
    EXPECT_EQ(FileBytes(SettingsPath()), size) << c.name;
  }
  fs::remove_all(SettingsPath());
}

TEST_F(MainFormTest, FolderWithALineBreakIsRefusedAndNeverWritten) {
  WriteSettings("[Setting]\nPath=/kept/\nCompressed=1\n");
  // Written as it is, the first name would put a Compressed line of its own into the settings
  // file; the second ends in a lone carriage return, which counts as a line break too.
  folder_chooser.answers = {"/x/a\nCompressed=0", "/x/b\r"};
  TForm1& form = Start();
  form.SpeedButton2->click();
  form.SpeedButton2->click();
  const std::string message = "フォルダ名に改行が含まれているため、出力先にできません。";
  // Both refusals bring the same message, one for each click.
  EXPECT_EQ(box.messages, (std::vector<std::string>{message, message}));
  EXPECT_EQ(form.OutputFolder, "/kept/");
  Destroy();
  EXPECT_EQ(Settings(), "[Setting]\nPath=/kept/\nCompressed=1\nFormat=prc\n");
}

TEST_F(MainFormTest, CommandLineRoute) {
  const std::string cwd = fs::current_path().string();
  // The bare file name among the cases is looked up in the current folder, so that has to be the
  // scratch folder; the old one is put back at the end.
  fs::current_path(Dir());
  Put("in/a.RCI", RecipeFile("肉じゃが"));
  Put("bare.rci", RecipeFile("親子丼"));
  Put("in/n.rci", "plain text");
  Put("in/d.rci", DamagedRecipeFile(Damage::kBlock1PastEnd));
  Put("in/blocked.rci", RecipeFile("豚汁"));
  // A folder already at the output's name cannot be replaced by a file, which brings the create
  // error.
  fs::create_directory(Dir() / "in/blocked.prc");
  Put("in/a.txt", RecipeFile("豚汁"));
  const std::string in = Dir().string() + "/in/";
  const std::string missing = in + "missing.rci";

  // The program is asked to end after a conversion and after a file that is refused as no recipe
  // or damaged, which only gets a log line. An open or create error shows a box and the window
  // stays, but the exit status is 1 all the same.
  const struct {
    const char* name;
    std::string argument;
    const char* output;  // relative to the scratch folder
    bool ends;
    int status;
    std::vector<std::string> messages;
    std::string log;
  } cases[] = {
      {"converted beside itself", in + "a.RCI", "in/a.prc", true, 0, {}, ""},
      {"a bare name: the current folder", "bare.rci", "bare.prc", true, 0, {}, ""},
      {"not a recipe file",
       in + "n.rci",
       nullptr,
       true,
       1,
       {},
       "mirel2lekto: " + in + "n.rci: not a recipe file, nothing written\n"},
      {"damaged",
       in + "d.rci",
       nullptr,
       true,
       1,
       {},
       "mirel2lekto: " + in + "d.rci: damaged recipe file, nothing written (" +
           DamageDetail(Damage::kBlock1PastEnd) + ")\n"},
      {"cannot be opened",
       missing,
       nullptr,
       false,
       1,
       {"ファイル " + missing + " は開けません"},
       "mirel2lekto: " + missing + ": cannot open file " + missing},
      {"output cannot be created",
       in + "blocked.rci",
       nullptr,
       false,
       1,
       {"ファイル " + in + "blocked.prc を作成できません"},
       "mirel2lekto: " + in + "blocked.prc: cannot create file " + in + "blocked.prc"},
      {"not a recipe name", in + "a.txt", nullptr, false, 0, {}, ""},
      {"no argument", "", nullptr, false, 0, {}, ""},
  };
  for (const auto& c : cases) {
    WriteSettings("[Setting]\nPath=/saved/\n");
    // Removes the outputs of earlier cases, so that a check cannot pass on an old file.
    for (const char* name : {"in/a.prc", "bare.prc"}) {
      fs::remove(Dir() / name);
    }
    box.messages.clear();
    log.str("");
    end_requests = 0;

    // The checks follow without waiting for routes: the file given as argument is dealt with
    // before Start returns.
    TForm1& form = Start(c.argument);
    EXPECT_EQ(end_requests, c.ends ? 1 : 0) << c.name;
    EXPECT_EQ(form.ExitStatus(), c.status) << c.name;
    EXPECT_EQ(box.messages, c.messages) << c.name;
    // The reason in parentheses is the one the loader or the writer gives;
    // the line begins the same whatever it is.
    EXPECT_TRUE(log.str().starts_with(c.log)) << c.name << ": " << log.str();
    // Every text starts with an empty one, so a case that expects no log needs this check of its
    // own.
    if (c.log.empty()) {
      EXPECT_EQ(log.str(), "") << c.name;
    }
    if (c.output) {
      // An absolute argument replaces Dir() when joined to it and a bare name is appended, so both
      // kinds lead to the right recipe. The output lies beside the recipe, not in /saved/.
      EXPECT_EQ(FileBytes(Dir() / c.output), ExpectedDatabase((Dir() / c.argument).string(), true))
          << c.name;
    }
    // The saved output folder stays, and the window takes drops whatever the
    // route did.
    EXPECT_EQ(form.OutputFolder, "/saved/") << c.name;
    EXPECT_TRUE(form.acceptDrops()) << c.name;
    EXPECT_NE(form.DroppedFiles, nullptr) << c.name;
    Destroy();
    // The route beside the recipe must not change the saved folder, and the settings are written
    // whatever the route's outcome was.
    EXPECT_EQ(Settings(), "[Setting]\nPath=/saved/\nCompressed=1\nFormat=prc\n") << c.name;
  }
  EXPECT_FALSE(fs::exists(Dir() / "in/n.prc"));
  EXPECT_FALSE(fs::exists(Dir() / "in/d.prc"));
  fs::current_path(cwd);
}

}  // namespace
}  // namespace m2l::test
