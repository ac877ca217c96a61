// The main window's behaviour, written once for every backend: what the operator reads,
// the keys, the open dialog and the runs it starts, the failure and exception boxes. The
// backend's driver reads its own widgets or windows and presses real keys; what only one
// platform has (styles, colours, scaling, pixels of the screen) is in its own suite.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "messages/texts.h"
#include "messages/window_texts.h"
#include "support/files.h"
#include "tab_form.h"
#include "ui/Main.h"
#include "ui/credits.h"
#include "ui/toolkit/Exceptions.h"
#include "ui/toolkit/TApplication.h"
#include "window_driver.h"

namespace vostrel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr auto kPatience = 10s;
// Long enough for a window that should not come to have come.
constexpr auto kNoWindow = 500ms;

std::unique_ptr<WindowDriver> theDriver;
WindowDriver& driver() { return *theDriver; }

// A path as the list shows it: UTF-8, with the platform's separators.
std::string shown(const fs::path& path) {
  std::u8string text = path.u8string();
  return {text.begin(), text.end()};
}

std::string quoted(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "\"" : " \"") + name + "\"";
  return text;
}

// The controls visited from the focus on, by presses of key, the first one included.
std::vector<std::string> visits(const TForm& form, Key key, int presses) {
  std::vector<std::string> names;
  for (int i = 0; i < presses; ++i) {
    names.push_back(driver().focused(form));
    driver().press(key);
  }
  return names;
}

class main_window : public ::testing::Test {
 protected:
  void SetUp() override {
    startDir_ = fs::current_path();
    form_ = std::make_unique<TfrmMain>();
    driver().show(*form_);
  }
  void TearDown() override {
    form_.reset();
    driver().settle(20ms);
    fs::current_path(startDir_);
  }

  TfrmMain& form() { return *form_; }
  const fs::path& startDir() const { return startDir_; }
  std::vector<std::string> rows() { return driver().lines(form(), "lbFileNames"); }
  std::string rezult() { return driver().caption(form(), "lblRezult"); }
  std::vector<std::string> memo(std::string_view name) { return driver().lines(form(), name); }

  // Presses btnSelectFiles and answers the dialog, and what it opens, in turn.
  void selectFiles(std::vector<ModalReply> answers) {
    auto pending = driver().answer(std::move(answers), kPatience);
    driver().click(form(), "btnSelectFiles");
    ASSERT_TRUE(pending->seen());
    ASSERT_FALSE(pending->leftOpen());
  }
  void choose(const fs::path& folder, const std::vector<std::string>& names) {
    selectFiles({ChooseFiles{folder, quoted(names)}});
  }

  TempDir dir_;

 private:
  fs::path startDir_;
  std::unique_ptr<TfrmMain> form_;
};

TEST_F(main_window, texts) {
  EXPECT_EQ(driver().caption(form(), "frmMain"), "Vostrel for S-12 v1.01");
  EXPECT_EQ(form().caption(), "Vostrel for S-12 v1.01");
  EXPECT_EQ(driver().caption(form(), "btnSelectFiles"), "Выбрать");
  EXPECT_EQ(driver().caption(form(), "btnClose"), "Закрыть");
  EXPECT_EQ(form().btnClose->caption(), "Закрыть");
  EXPECT_TRUE(form().btnClose->cancel());
  EXPECT_FALSE(form().btnSelectFiles->cancel());
  EXPECT_EQ(driver().caption(form(), "Label1"), "Обработанные файлы:");
  EXPECT_EQ(rezult(), "");
  EXPECT_TRUE(rows().empty());
  // The credit lines are set when the program is built; an empty one is not shown.
  EXPECT_EQ(driver().caption(form(), "Label2"), std::string("Автор: ") + kCreditAuthor);
  EXPECT_EQ(driver().caption(form(), "Label3"), std::string("Эл. почта: ") + kCreditEmail);
  EXPECT_EQ(driver().caption(form(), "Label4"), kCreditWeb);
  EXPECT_EQ(driver().visible(form(), "Label2"), *kCreditAuthor != '\0');
  EXPECT_EQ(driver().visible(form(), "Label3"), *kCreditEmail != '\0');
  EXPECT_EQ(driver().visible(form(), "Label4"), *kCreditWeb != '\0');

  const std::vector<TText> memo1 = {"Выберите все АМА-файлы (через",
                                    "CTRL+ или SHIFT+), из которых",
                                    "нужно сформировать файл 800. ",
                                    "Процесс обработки будет отобра-",
                                    "жаться в окне \"Обработанные ",
                                    "файлы\".",
                                    " ",
                                    " "};
  EXPECT_EQ(memo("Memo1"), memo1);
  EXPECT_EQ(form().Memo1->lines(), memo1);
  const std::vector<TText> memo2 = {"Программа помогает восстановить ",
                                    "тарификационные данные S-12, если",
                                    "оператор в процессе снятия тарифи-",
                                    "кационных данных ошибся и два ра-",
                                    "за подряд дал команду \u0421RN:164 c",
                                    "опцией ACTIVATE. Подробнее см.",
                                    "файл README.TXT",
                                    " "};
  ASSERT_EQ(memo("Memo2"), memo2);
  EXPECT_EQ(memo("Memo2")[4].back(), 'c');  // Latin, as the command is spelt
  EXPECT_EQ(form().Memo2->lines(), memo2);
}

struct Place {
  const char* name;
  TRect rect;
  bool sizedByText;  // a label: its size is its text's in the platform's font
};

void PrintTo(const Place& place, std::ostream* os) { *os << place.name; }

class control_place : public main_window, public ::testing::WithParamInterface<Place> {};

TEST_P(control_place, is_the_designed_one) {
  const Place& place = GetParam();
  TRect shown = driver().bounds(form(), place.name);
  if (place.sizedByText) {
    EXPECT_EQ(shown.left, place.rect.left);
    EXPECT_EQ(shown.top, place.rect.top);
  } else {
    EXPECT_EQ(shown, place.rect);
  }
  EXPECT_EQ(form().findControl(place.name)->bounds(), shown);
}

INSTANTIATE_TEST_SUITE_P(controls, control_place,
                         ::testing::Values(Place{"btnSelectFiles", {8, 32, 75, 25}, false},
                                           Place{"lbFileNames", {8, 96, 257, 169}, false},
                                           Place{"btnClose", {216, 296, 51, 25}, false},
                                           Place{"Memo1", {88, 8, 185, 73}, false},
                                           Place{"Memo2", {8, 272, 201, 97}, false},
                                           Place{"Label1", {8, 80, 0, 0}, true},
                                           Place{"lblRezult", {11, 272, 0, 0}, true},
                                           Place{"Label2", {80, 376, 0, 0}, true},
                                           Place{"Label3", {88, 392, 0, 0}, true},
                                           Place{"Label4", {96, 408, 0, 0}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(main_window, tab_order_and_first_focus) {
  EXPECT_EQ(driver().focused(form()), "btnSelectFiles");
  EXPECT_EQ(form().focusedControl(), form().btnSelectFiles);
  EXPECT_EQ(visits(form(), Key::tab, 6),
            (std::vector<std::string>{"btnSelectFiles", "lbFileNames", "btnClose", "Memo1", "Memo2",
                                      "btnSelectFiles"}));
  EXPECT_EQ(visits(form(), Key::backTab, 6),
            (std::vector<std::string>{"lbFileNames", "btnSelectFiles", "Memo2", "Memo1", "btnClose",
                                      "lbFileNames"}));
}

// A form of the toolkit's own whose tab order is not its creation order.
TEST(tab_form, tab_order_is_not_creation_order) {
  TabForm tabs;
  driver().show(tabs);
  EXPECT_EQ(visits(tabs, Key::tab, 4), TabForm::tabVisits());
  EXPECT_EQ(tabs.focusedControl(), tabs.findControl("btnC"));
  driver().press(Key::backTab);
  EXPECT_EQ(driver().focused(tabs), "btnB");
  driver().press(Key::backTab);
  EXPECT_EQ(driver().focused(tabs), "btnA");
}

struct KeyCase {
  const char* name;
  const char* focus;
  Key key;
  bool opensDialog;
  bool closes;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class keys : public main_window, public ::testing::WithParamInterface<KeyCase> {};

// A key does what the focused control says, and no memo takes it for text.
TEST_P(keys, do_what_the_focus_says) {
  const KeyCase& c = GetParam();
  driver().setFocus(form(), c.focus);
  ASSERT_EQ(driver().focused(form()), c.focus);
  auto memo1 = memo("Memo1"), memo2 = memo("Memo2");
  auto pending = driver().answer({Dismiss{}}, c.opensDialog ? kPatience : kNoWindow);
  driver().press(c.key);
  driver().settle(100ms);
  EXPECT_EQ(pending->seen(), c.opensDialog);
  EXPECT_EQ(driver().visible(form(), "frmMain"), !c.closes);
  EXPECT_EQ(form().visible(), !c.closes);
  EXPECT_EQ(memo("Memo1"), memo1);
  EXPECT_EQ(memo("Memo2"), memo2);
}

INSTANTIATE_TEST_SUITE_P(
    table, keys,
    ::testing::Values(KeyCase{"return_on_select", "btnSelectFiles", Key::enter, true, false},
                      KeyCase{"keypad_enter_on_select", "btnSelectFiles", Key::keypadEnter, true,
                              false},
                      KeyCase{"space_on_select", "btnSelectFiles", Key::space, true, false},
                      KeyCase{"return_on_close", "btnClose", Key::enter, false, true},
                      KeyCase{"space_on_close", "btnClose", Key::space, false, true},
                      KeyCase{"return_on_list", "lbFileNames", Key::enter, false, false},
                      KeyCase{"esc_on_select", "btnSelectFiles", Key::escape, false, true},
                      KeyCase{"esc_on_list", "lbFileNames", Key::escape, false, true},
                      KeyCase{"esc_on_close", "btnClose", Key::escape, false, true},
                      KeyCase{"esc_in_memo1", "Memo1", Key::escape, false, false},
                      KeyCase{"esc_in_memo2", "Memo2", Key::escape, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// What is typed into a memo changes what it shows, and nothing else: the next run is as
// it would have been.
TEST_F(main_window, memos_take_typing) {
  const std::vector<TText> before = form().Memo2->lines();
  driver().setFocus(form(), "Memo2");
  driver().type("xy");
  driver().press(Key::enter);
  driver().settle(100ms);
  ASSERT_GE(memo("Memo2").size(), 2u);
  EXPECT_EQ(memo("Memo2")[0], "xy");
  EXPECT_EQ(memo("Memo2")[1].rfind("Программа", 0), 0u);
  EXPECT_NE(form().Memo2->lines(), before);
  EXPECT_TRUE(form().visible());
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(memo("Memo1")[0], "Выберите все АМА-файлы (через");

  writeFile(dir_ / "a.fil", amaFile(records(3)));
  choose(dir_.path(), {"a.fil"});
  EXPECT_EQ(rows(), std::vector<std::string>{shown(dir_ / "a.fil")});
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
}

TEST_F(main_window, whole_run_with_cyrillic_names) {
  fs::path folder = dir_ / fs::path(u8"Папка АМА");
  fs::create_directory(folder);
  fs::path one = folder / fs::path(u8"Файл один.fil"), two = folder / fs::path(u8"Файл два.fil");
  writeFile(one, amaFile(records(20)));
  writeFile(two, amaFile(records(20, 100)));
  choose(folder, {"Файл два.fil", "Файл один.fil"});

  EXPECT_EQ(rows(), (std::vector<std::string>{shown(two), shown(one)}));
  EXPECT_EQ(rezult(), "Обработано блоков: 2");
  // At least as wide as Memo2's first line behind it.
  EXPECT_EQ(driver().bounds(form(), "lblRezult").width, 198);
  EXPECT_TRUE(fs::equivalent(fs::current_path(), folder));
  EXPECT_TRUE(sameBytes(readFile(folder / "800.fil"),
                        expectedOutput(concat(records(20, 100), records(20)))));
  EXPECT_EQ(form().dlgOpen->fileName(), two);
}

// The run does not return to the event loop: the list paints each new row itself, before
// the row's file is opened. The second file is a FIFO that holds the run in opening it
// until a second thread writes it; that thread first reads what the list last painted.
TEST_F(main_window, row_painted_before_each_file) {
  auto fifo = driver().fifo();
  if (!fifo) GTEST_SKIP() << "the platform cannot make a FIFO here";
  fs::path folder = fifo->path().parent_path();
  writeFile(folder / "a.fil", amaFile(records(2)));
  writeFile(folder / "c.fil", amaFile(records(2, 20)));
  auto paints = driver().watchPaints(form(), "lbFileNames");
  std::atomic<int> rowsWhenOpened{-1};
  std::thread feeder([&] {
    if (!fifo->open()) return;
    rowsWhenOpened = paints->rowsPainted();
    if (!fifo->write(amaFile(records(1, 50)))) rowsWhenOpened = -2;
    fifo->close();
  });
  choose(folder, {"a.fil", shown(fifo->path().filename()), "c.fil"});
  feeder.join();
  EXPECT_EQ(rowsWhenOpened, 2);
  EXPECT_EQ(rows().size(), 3u);
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  EXPECT_TRUE(sameBytes(readFile(folder / "800.fil"),
                        expectedOutput(join({records(2), records(1, 50), records(2, 20)}))));
}

TEST_F(main_window, dismissing_changes_nothing) {
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  choose(dir_.path(), {"a.fil"});
  auto before = rows();
  const Bytes output = readFile(dir_ / "800.fil");
  writeFile(dir_ / "a.fil", amaFile(records(5, 70)));  // a run now would write another
  selectFiles({Dismiss{}});
  EXPECT_EQ(rows(), before);
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  EXPECT_EQ(readFile(dir_ / "800.fil"), output) << "a run was made";
  EXPECT_EQ(dir_.names(), (std::vector<std::string>{"800.fil", "a.fil"}));
}

struct TypedCase {
  const char* name;
  const char* typed;
  bool withoutExtension;
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

class typed_name : public main_window, public ::testing::WithParamInterface<TypedCase> {};

// One name, however it is typed, is one full path.
TEST_P(typed_name, is_one_full_path) {
  if (GetParam().withoutExtension && !driver().dialogAddsExtension()) {
    GTEST_SKIP() << "the platform's dialog adds no extension to a name it cannot find";
  }
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  selectFiles({ChooseFiles{dir_.path(), GetParam().typed}});
  EXPECT_EQ(rows(), std::vector<std::string>{shown(dir_ / "a.fil")});
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
}

INSTANTIATE_TEST_SUITE_P(names, typed_name,
                         ::testing::Values(TypedCase{"bare", "a.fil", false},
                                           TypedCase{"without_extension", "a", true},
                                           TypedCase{"quoted_without_extension", "\"a\"", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The dialog itself refuses a name of no existing file, and stays open.
TEST_F(main_window, missing_name_refused_by_the_dialog) {
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  MessageBoxSeen refusal;
  bool stayedOpen = false;
  selectFiles({ChooseRefused{dir_.path(), "\"missing.fil\"", &refusal, &stayedOpen}});
  EXPECT_TRUE(stayedOpen);
  EXPECT_NE(refusal.text, "");
  EXPECT_TRUE(rows().empty());
  EXPECT_FALSE(fs::exists(dir_ / "800.fil"));
}

struct MissingCase {
  const char* name;
  const char* typed;
};

void PrintTo(const MissingCase& c, std::ostream* os) { *os << c.name; }

class missing_name : public main_window, public ::testing::WithParamInterface<MissingCase> {};

// A missing name among names that exist is refused as one alone is, named, wherever it
// stands: nothing is run, and the dialog stays open.
TEST_P(missing_name, among_typed_names_is_refused) {
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  writeFile(dir_ / "b.fil", amaFile(records(3, 10)));
  writeFile(dir_ / "800.fil", amaFile(records(40)));
  MessageBoxSeen refusal;
  bool stayedOpen = false;
  selectFiles({ChooseRefused{dir_.path(), GetParam().typed, &refusal, &stayedOpen}});
  EXPECT_TRUE(stayedOpen);
  EXPECT_NE(refusal.text.find("missing.fil"), std::string::npos) << refusal.text;
  EXPECT_TRUE(rows().empty());
  EXPECT_TRUE(sameBytes(readFile(dir_ / "800.fil"), amaFile(records(40))));
}

INSTANTIATE_TEST_SUITE_P(
    names, missing_name,
    ::testing::Values(MissingCase{"first", "\"missing.fil\" \"a.fil\" \"b.fil\""},
                      MissingCase{"between", "\"a.fil\" \"missing.fil\" \"b.fil\""},
                      MissingCase{"last", "\"a.fil\" \"b.fil\" \"missing.fil\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl+A and Enter take every file of the folder, however many and however long their
// names are together: far more than the dialog's name box holds.
TEST_F(main_window, select_all_takes_every_file) {
  constexpr int kFiles = 10000;
  std::vector<Bytes> all = records(kFiles);
  for (int i = 0; i < kFiles; ++i) {
    std::string name = "f" + std::to_string(100000 + i).substr(1) + ".fil";
    writeFile(dir_ / name, amaFile({all[i]}));
  }
  selectFiles({SelectAll{dir_.path(), kFiles}});
  ASSERT_EQ(rows().size(), std::size_t(kFiles));
  EXPECT_EQ(rows().front(), shown(dir_ / "f00000.fil"));
  EXPECT_EQ(rows().back(), shown(dir_ / "f09999.fil"));
  EXPECT_EQ(rezult(), "Обработано блоков: " + std::to_string((kFiles + 33) / 34));
  EXPECT_TRUE(sameBytes(readFile(dir_ / "800.fil"), expectedOutput(all)));
}

// Ctrl+A gives the files in the order of the dialog's list, which is the platform's: by
// name, Russian names first, and the numbers in names compared by value where the
// platform's list compares them so.
TEST_F(main_window, select_all_in_the_lists_order) {
  const std::vector<std::string> names = {"ama10.fil", "сводка.fil", "ama2.fil", "ama1.fil",
                                          "Б.fil"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    writeFile(dir_ / fs::path(std::u8string(names[i].begin(), names[i].end())),
              amaFile(records(1, int(i))));
  }
  selectFiles({SelectAll{dir_.path(), int(names.size())}});
  std::vector<std::string> order = {"Б.fil", "сводка.fil", "ama1.fil", "ama10.fil", "ama2.fil"};
  if (driver().listComparesNumbers())
    order = {"Б.fil", "сводка.fil", "ama1.fil", "ama2.fil", "ama10.fil"};
  std::vector<std::string> expected;
  for (const auto& name : order)
    expected.push_back(shown(dir_ / fs::path(std::u8string(name.begin(), name.end()))));
  EXPECT_EQ(rows(), expected);
}

struct FolderCase {
  const char* name;
  const char* typed;  // none: Ctrl+A in the list
};

void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class folder_chosen : public main_window, public ::testing::WithParamInterface<FolderCase> {};

// A folder among the files chosen, one that the filter shows too, neither takes Enter
// nor reaches the run: the files are taken, in the order they were chosen.
TEST_P(folder_chosen, among_files_is_left_out) {
  fs::create_directory(dir_ / "dir.fil");
  writeFile(dir_ / "dir.fil" / "c.fil", amaFile(records(2, 90)));
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  writeFile(dir_ / "b.fil", amaFile(records(3, 10)));
  if (GetParam().typed) {
    selectFiles({ChooseFiles{dir_.path(), GetParam().typed}});
  } else {
    selectFiles({SelectAll{dir_.path(), 3}});
  }
  EXPECT_EQ(rows(), (std::vector<std::string>{shown(dir_ / "a.fil"), shown(dir_ / "b.fil")}));
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  EXPECT_TRUE(fs::equivalent(fs::current_path(), dir_.path()));
  EXPECT_TRUE(
      sameBytes(readFile(dir_ / "800.fil"), expectedOutput(concat(records(3), records(3, 10)))));
}

INSTANTIATE_TEST_SUITE_P(
    selections, folder_chosen,
    ::testing::Values(FolderCase{"select_all", nullptr},
                      FolderCase{"typed_first", "\"dir.fil\" \"a.fil\" \"b.fil\""},
                      FolderCase{"typed_between", "\"a.fil\" \"dir.fil\" \"b.fil\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The dialog opens again at the first file chosen before, wherever the program is now.
TEST_F(main_window, second_opening_starts_at_first_path) {
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  writeFile(dir_ / "b.fil", amaFile(records(3, 10)));
  choose(dir_.path(), {"b.fil", "a.fil"});
  EXPECT_EQ(form().dlgOpen->fileName(), dir_ / "b.fil");
  fs::current_path(startDir());
  DialogStart start;
  selectFiles({ReadDialogStart{&start}});
  EXPECT_EQ(start.name, "b.fil");
  EXPECT_TRUE(fs::equivalent(start.folder, dir_.path())) << shown(start.folder);
}

std::shared_ptr<void> makeFolder(const fs::path& output) {
  fs::remove(output);
  fs::create_directory(output);
  return {};
}

// A failed run names its failure on the result line, whole, and tells it in the message
// box with the application's title, its reason and what to do next. A second run first
// empties the list. Each platform adds its own ways of refusing the output.
TEST_F(main_window, run_failure_named_on_the_line_and_told_in_the_box) {
  std::vector<OutputSpoiler> spoilers = {{"output_is_a_folder", makeFolder, "это папка"}};
  for (auto& more : driver().outputSpoilers()) spoilers.push_back(more);
  const std::string line = "Не удалось создать файл 800.fil";
  for (const OutputSpoiler& spoiler : spoilers) {
    SCOPED_TRACE(spoiler.name);
    fs::path folder = dir_ / spoiler.name;
    fs::create_directory(folder);
    writeFile(folder / "a.fil", amaFile(records(3)));
    choose(folder, {"a.fil"});
    std::shared_ptr<void> held = spoiler.spoil(folder / "800.fil");
    MessageBoxSeen box;
    selectFiles({ChooseFiles{folder, "a.fil"}, ReadMessageBox{&box}});
    held.reset();

    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(rezult(), line);
    TRect label = driver().bounds(form(), "lblRezult"), memo2 = driver().bounds(form(), "Memo2");
    EXPECT_GE(label.width, driver().textWidth(form(), "lblRezult", line));
    EXPECT_GE(label.left + label.width, memo2.left + memo2.width);
    EXPECT_LE(label.left + label.width, driver().clientArea(form()).width);
    EXPECT_EQ(box.title, text::kBoxTitle);
    EXPECT_TRUE(box.errorIcon);
    EXPECT_EQ(box.text.rfind(line + ": " + spoiler.reason + ".\n\n", 0), 0u) << box.text;
    if (spoiler.spoil == makeFolder) {
      // No earlier 800.fil stood there: the box says what does, and what to do with it.
      EXPECT_EQ(box.text, line +
                              ": это папка.\n\nПод именем 800.fil в этой папке стоит папка: "
                              "переименуйте или перенесите её и повторите.");
    } else {
      EXPECT_NE(box.text.find("\nПрежний файл 800.fil, если он был, не тронут."), std::string::npos)
          << box.text;
    }
  }
}

// The output is skipped and named so; a file another program holds is not read and named
// so, with its reason in the row's hint.
TEST_F(main_window, unread_and_skipped_rows) {
  writeFile(dir_ / "a.fil", amaFile(records(3)));
  writeFile(dir_ / "locked.fil", amaFile(records(3, 50)));
  writeFile(dir_ / "800.fil", amaFile(records(40)));
  std::shared_ptr<void> held = driver().holdExclusively(dir_ / "locked.fil");
  std::vector<std::string> names = {"800.fil", "a.fil"};
  std::vector<std::string> expected = {std::string(text::kSkipped) + shown(dir_ / "800.fil"),
                                       shown(dir_ / "a.fil")};
  if (held) {
    names.insert(names.begin() + 1, "locked.fil");
    expected.insert(expected.begin() + 1, std::string(text::kNotRead) + shown(dir_ / "locked.fil"));
  }
  // A file not read is told in a box too; the output skipped is no failure.
  MessageBoxSeen box;
  std::vector<ModalReply> answers = {ChooseFiles{dir_.path(), quoted(names)}};
  const bool locked = held != nullptr;
  if (locked) answers.push_back(ReadMessageBox{&box});
  selectFiles(std::move(answers));
  held.reset();
  if (locked) {
    EXPECT_NE(box.text.find(": файл занят другой программой.\n"), std::string::npos) << box.text;
  }

  EXPECT_EQ(rows(), expected);
  EXPECT_EQ(driver().rowHint(form(), "lbFileNames", 0), "Это сам файл 800.fil");
  if (expected.size() == 3) {
    EXPECT_EQ(driver().rowHint(form(), "lbFileNames", 1), "Файл занят другой программой");
  }
  EXPECT_EQ(driver().rowHint(form(), "lbFileNames", int(expected.size()) - 1), "");
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
}

// A file that went between the dialog and its turn is named in the list, and the run,
// which wrote 800.fil, says in a box how many files were not read whole, which, and
// that 800.fil holds the others' records: a hint on a row far down the list goes
// unseen. The FIFO holds the run until the file is gone.
TEST_F(main_window, files_not_read_whole_are_told_in_a_box) {
  auto fifo = driver().fifo();
  if (!fifo) GTEST_SKIP() << "the platform cannot make a FIFO here";
  fs::path folder = fifo->path().parent_path();
  writeFile(folder / "a.fil", amaFile(records(2)));
  writeFile(folder / "gone.fil", amaFile(records(2, 20)));
  std::thread feeder([&] {
    if (!fifo->open()) return;
    fs::remove(folder / "gone.fil");
    fifo->write(amaFile(records(1, 50)));
    fifo->close();
  });
  MessageBoxSeen box;
  selectFiles({ChooseFiles{folder, quoted({"a.fil", shown(fifo->path().filename()), "gone.fil"})},
               ReadMessageBox{&box}});
  feeder.join();
  EXPECT_EQ(rows(),
            (std::vector<std::string>{shown(folder / "a.fil"), shown(fifo->path()),
                                      std::string(text::kNotRead) + shown(folder / "gone.fil")}));
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  EXPECT_EQ(box.title, text::kBoxTitle);
  EXPECT_TRUE(box.warningIcon);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_EQ(box.text,
            "Файл 800.fil записан, но не все файлы прочитаны целиком (таких файлов: "
            "1).\n\nНе прочитан: " +
                shown(folder / "gone.fil") +
                ": нет такого файла или папки.\n\nВ 800.fil вошли записи остальных "
                "файлов. Устраните причины и обработайте все файлы снова, прежде чем "
                "отдавать 800.fil на тарификацию.");
  EXPECT_TRUE(
      sameBytes(readFile(folder / "800.fil"), expectedOutput(concat(records(2), records(1, 50)))));
}

// Records that repeat earlier ones, as a taking-off given twice leaves them, are told in
// the box after the run: how many, and the first range as `vostrel-cli duplicates`
// names it; 800.fil still takes every record. Without repeats no box comes.
struct RepeatCase {
  const char* name;
  std::vector<std::pair<const char*, std::vector<Bytes>>> files;
  // The first range, with {a}, {b}, {c} for the files' paths; empty: no box.
  std::string range;
  const char* counts = "";
};

void PrintTo(const RepeatCase& c, std::ostream* os) { *os << c.name; }

class repeats_told : public main_window, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(repeats_told, in_the_box_after_the_run) {
  const RepeatCase& c = GetParam();
  std::vector<std::string> names;
  std::vector<Bytes> all;
  std::string range = c.range;
  for (const auto& [name, list] : c.files) {
    writeFile(dir_ / name, amaFile(list));
    names.push_back(name);
    all = concat(all, list);
    const std::string mark = std::string("{") + name[0] + "}";
    for (auto at = range.find(mark); at != std::string::npos; at = range.find(mark)) {
      range.replace(at, mark.size(), shown(dir_ / name));
    }
  }
  MessageBoxSeen box;
  std::vector<ModalReply> answers = {ChooseFiles{dir_.path(), quoted(names)}};
  if (!c.range.empty()) answers.push_back(ReadMessageBox{&box});
  selectFiles(answers);
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  EXPECT_TRUE(sameBytes(readFile(dir_ / "800.fil"), expectedOutput(all)));
  if (c.range.empty()) return;
  EXPECT_TRUE(box.warningIcon);
  EXPECT_EQ(box.buttons, 1);
  EXPECT_EQ(box.text, "Повторяются записи, как бывает, когда снятие данных дали дважды: " +
                          std::string(c.counts) + "; первые повторы: " + range +
                          ". В 800.fil, как и прежде, вошли все записи, повторы тоже.");
}

INSTANTIATE_TEST_SUITE_P(
    table, repeats_told,
    ::testing::Values(
        RepeatCase{"taking_off_given_twice",
                   {{"a.fil", records(4)}, {"b.fil", concat(records(2, 10), records(4))}},
                   "записи 2–5 файла {b} повторяют записи 0–3 файла {a}",
                   "4 из 10"},
        // In 800.fil the repeats stand in a row; in the sources they end with b.fil.
        RepeatCase{"range_ends_with_its_file",
                   {{"a.fil", records(4)}, {"b.fil", records(2)}, {"c.fil", records(2, 2)}},
                   "записи 0–1 файла {b} повторяют записи 0–1 файла {a}",
                   "4 из 8"},
        RepeatCase{"one_record_repeated_in_its_file",
                   {{"a.fil", concat(records(3), records(1, 1))}},
                   "запись 3 файла {a} повторяет запись 1 файла {a}",
                   "1 из 4"},
        RepeatCase{"no_repeats_no_box", {{"a.fil", records(3)}, {"b.fil", records(3, 3)}}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The result line comes as the run ends; the box follows once the search for repeats,
// left going on, has ended. Start pressed, or the window closed, before it came: the
// search is waited for and the box comes first, over the form and under no dialog, then
// what was asked for. A run's box comes once.
struct LateBoxCase {
  const char* name;
  const char* button;
  bool opensDialog;
};

void PrintTo(const LateBoxCase& c, std::ostream* os) { *os << c.name; }

class box_before_going_on : public main_window,
                            public ::testing::WithParamInterface<LateBoxCase> {};

TEST_P(box_before_going_on, from_the_run_before) {
  const LateBoxCase& c = GetParam();
  writeFile(dir_ / "a.fil", amaFile(records(4)));
  writeFile(dir_ / "b.fil", amaFile(concat(records(2, 10), records(4))));
  choose(dir_.path(), {"a.fil", "b.fil"});
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  MessageBoxSeen box;
  std::vector<ModalReply> answers = {ReadMessageBox{&box}};
  if (c.opensDialog) answers.push_back(Dismiss{});
  auto pending = driver().answer(std::move(answers), kPatience);
  driver().click(form(), c.button);
  ASSERT_TRUE(pending->seen());
  EXPECT_FALSE(pending->leftOpen());
  EXPECT_NE(box.text.find("Повторяются записи"), std::string::npos) << box.text;
  EXPECT_TRUE(box.formShown);
  EXPECT_FALSE(box.overDialog);
  EXPECT_EQ(driver().visible(form(), "frmMain"), c.opensDialog);
  MessageBoxSeen again;
  EXPECT_FALSE(driver().answer({ReadMessageBox{&again}}, kNoWindow)->seen()) << again.text;
}

INSTANTIATE_TEST_SUITE_P(table, box_before_going_on,
                         ::testing::Values(LateBoxCase{"start", "btnSelectFiles", true},
                                           LateBoxCase{"close", "btnClose", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A call queued from another thread runs on the form's thread once its messages are
// handled, in the order queued.
TEST(form_queue, runs_calls_from_another_thread_on_the_forms_thread) {
  TabForm form;
  std::vector<int> ran;
  std::vector<std::thread::id> on;
  std::thread([&] {
    for (int i = 0; i < 3; ++i) {
      form.queue([&, i] {
        ran.push_back(i);
        on.push_back(std::this_thread::get_id());
      });
    }
  }).join();
  EXPECT_TRUE(ran.empty());
  for (auto end = std::chrono::steady_clock::now() + kPatience;
       ran.size() < 3 && std::chrono::steady_clock::now() < end;) {
    driver().settle(10ms);
  }
  EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(on, std::vector<std::thread::id>(3, std::this_thread::get_id()));
}

// Calls still waiting when the form goes are never run, and what they hold is freed.
TEST(form_queue, calls_left_when_the_form_goes_are_freed_unrun) {
  auto held = std::make_shared<int>(0);
  bool ran = false;
  {
    TabForm form;
    std::thread([&] { form.queue([&ran, held] { ran = true; }); }).join();
    EXPECT_EQ(held.use_count(), 2);
  }
  driver().settle(50ms);
  EXPECT_FALSE(ran);
  EXPECT_EQ(held.use_count(), 1);
}

// Files that hold no record make a normal run, whose 800.fil holds filler alone: the box
// says so, since that 800.fil replaced the earlier one.
TEST_F(main_window, files_without_records_are_told_in_a_box) {
  writeFile(dir_ / "h.fil", amaFile({}));
  MessageBoxSeen box;
  selectFiles({ChooseFiles{dir_.path(), "h.fil"}, ReadMessageBox{&box}});
  EXPECT_EQ(rezult(), "Обработано блоков: 1");
  EXPECT_TRUE(box.warningIcon);
  EXPECT_EQ(box.text, std::string(text::kNoRecords) + ".");
}

TEST_F(main_window, many_paths_get_a_scroll_bar) {
  EXPECT_FALSE(driver().scrollBarShown(form(), "lbFileNames"));
  std::vector<std::string> names;
  for (int i = 0; i < 30; ++i) {
    std::string name = "f" + std::to_string(100 + i).substr(1) + ".fil";
    writeFile(dir_ / name, amaFile(records(1, i)));
    names.push_back(name);
  }
  choose(dir_.path(), names);
  EXPECT_EQ(rows().size(), 30u);
  EXPECT_TRUE(driver().scrollBarShown(form(), "lbFileNames"));
  EXPECT_EQ(driver().topRow(form(), "lbFileNames"), 0);  // does not follow the new rows
  EXPECT_EQ(driver().rowBounds(form(), "lbFileNames", 1).top -
                driver().rowBounds(form(), "lbFileNames", 0).top,
            13);
}

// Two files in one folder too long for the list still look different: the folder loses
// its middle, the names stay.
TEST_F(main_window, long_paths_keep_their_names) {
  fs::path folder =
      dir_ / fs::path(u8"пппппппппппп очень длинная папка с данными станции за декабрь");
  fs::create_directory(folder);
  writeFile(folder / "ama1.fil", amaFile(records(1)));
  writeFile(folder / "ama2.fil", amaFile(records(1, 1)));
  choose(folder, {"ama1.fil", "ama2.fil"});
  ASSERT_EQ(rows(),
            (std::vector<std::string>{shown(folder / "ama1.fil"), shown(folder / "ama2.fil")}));
  // The path is wider than the list.
  ASSERT_GT(driver().textWidth(form(), "lbFileNames", rows()[0]),
            driver().rowBounds(form(), "lbFileNames", 0).width);
  form().lbFileNames->repaintNow();
  EXPECT_NE(driver().rowEndPixels(form(), "lbFileNames", 0),
            driver().rowEndPixels(form(), "lbFileNames", 1));
}

// Typed names go to the run in the order typed, not the dialog's: a FIFO that the
// dialog does not list among them, and a name without its extension where the dialog
// adds it. The FIFO is not the first name: Wine's dialog may open a first name itself,
// and would then take the run's place at the FIFO's other end.
TEST_F(main_window, typed_names_keep_their_order) {
  auto fifo = driver().fifo();
  if (!fifo) GTEST_SKIP() << "the platform cannot make a FIFO here";
  fs::path folder = fifo->path().parent_path();
  writeFile(folder / "c3.fil", amaFile(records(1, 30)));
  writeFile(folder / "ama1.fil", amaFile(records(1, 10)));
  writeFile(folder / "b2.fil", amaFile(records(1, 20)));
  std::thread feeder([&] {
    if (fifo->open()) fifo->write(amaFile(records(1, 40)));
    fifo->close();
  });
  std::string pipe = shown(fifo->path().filename());
  std::string last = driver().dialogAddsExtension() ? "b2" : "b2.fil";
  selectFiles({ChooseFiles{folder, quoted({"c3.fil", pipe, "ama1.fil", last}), true}});
  feeder.join();
  EXPECT_EQ(rows(),
            (std::vector<std::string>{shown(folder / "c3.fil"), shown(fifo->path()),
                                      shown(folder / "ama1.fil"), shown(folder / "b2.fil")}));
  std::vector<Bytes> order = records(1, 30);
  for (auto more : {records(1, 40), records(1, 10), records(1, 20)}) order.push_back(more[0]);
  EXPECT_TRUE(sameBytes(readFile(folder / "800.fil"), expectedOutput(order)));
}

struct ThrowCase {
  const char* name;
  bool abort;
  bool byEscape;  // else clicked
};

void PrintTo(const ThrowCase& c, std::ostream* os) { *os << c.name; }

class exception_box : public main_window, public ::testing::WithParamInterface<ThrowCase> {};

// The handler has no wrapper of its own: the toolkit runs it guarded, however the button
// is pressed.
TEST_P(exception_box, shows_the_message_and_goes_on) {
  const ThrowCase& c = GetParam();
  form().btnClose->setOnClick([abort = c.abort] {
    if (abort) throw EAbort();
    throw Exception("Сбой в обработчике");
  });
  MessageBoxSeen box;
  auto pending = driver().answer({ReadMessageBox{&box}}, c.abort ? kNoWindow : kPatience);
  if (c.byEscape) {
    driver().setFocus(form(), "btnClose");
    driver().press(Key::escape);
  } else {
    driver().click(form(), "btnClose");
  }
  EXPECT_EQ(pending->seen(), !c.abort);
  EXPECT_TRUE(driver().visible(form(), "frmMain"));
  if (c.abort) return;
  EXPECT_EQ(box.title, text::kBoxTitle);
  EXPECT_EQ(box.text, "Сбой в обработчике");
  EXPECT_TRUE(box.errorIcon);
  EXPECT_EQ(box.buttons, 1);
}

INSTANTIATE_TEST_SUITE_P(throws, exception_box,
                         ::testing::Values(ThrowCase{"from_a_handler", false, false},
                                           ThrowCase{"from_a_handler_by_esc", false, true},
                                           ThrowCase{"eabort_is_silent", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(start_up, failure_is_shown_and_exits_one) {
  MessageBoxSeen box;
  auto pending = driver().answer({ReadMessageBox{&box}}, kPatience);
  int status = Application->start([] { throw Exception("Форма не прочитана"); });
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(pending->seen());
  EXPECT_EQ(box.text, "Форма не прочитана");
  EXPECT_TRUE(box.errorIcon);
}

}  // namespace
}  // namespace vostrel::test

int main(int argc, char** argv) {
  TApplication application(argc, argv, applicationSettings());
  Application->Initialize();
  ::testing::InitGoogleTest(&argc, argv);
  vostrel::test::theDriver = vostrel::test::makeDriver();
  int status = RUN_ALL_TESTS();
  vostrel::test::theDriver.reset();
  return status;
}
