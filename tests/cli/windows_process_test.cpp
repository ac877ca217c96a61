// vostrel-cli.exe as a process: names that are not valid UTF-16, wildcards, lists, and
// Ctrl+Break.
#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "support/prelude.h"
#include "unicode/utf.h"

namespace vostrel {
namespace {

std::filesystem::path cliPath() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  return std::filesystem::path(self).parent_path().parent_path().parent_path() / "cli" /
         "vostrel-cli.exe";
}

struct Child {
  HANDLE process = nullptr;
  HANDLE out = nullptr;  // the read end of its standard output and error
};

// A pipe whose read end is standard input to a child, holding input (a pipe's buffer
// takes a small one whole) and then its end.
HANDLE inputPipe(const std::string& input) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ::CreatePipe(&read, &write, &inherit, 0);
  ::SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  DWORD put = 0;
  ::WriteFile(write, input.data(), static_cast<DWORD>(input.size()), &put, nullptr);
  ::CloseHandle(write);
  return read;
}

// input, when given, is the child's standard input; else it has none.
Child start(const std::wstring& args, const std::filesystem::path& dir, DWORD flags = 0,
            const std::optional<std::string>& input = std::nullopt) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ::CreatePipe(&read, &write, &inherit, 0);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input ? inputPipe(*input) : nullptr;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION info{};
  std::wstring line = L"\"" + cliPath().wstring() + L"\" " + args;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, dir.c_str(),
                        &startup, &info)) {
    ::CloseHandle(read);
    read = nullptr;
  }
  if (startup.hStdInput) ::CloseHandle(startup.hStdInput);
  ::CloseHandle(write);
  ::CloseHandle(info.hThread);
  return {info.hProcess, read};
}

std::string readAll(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0)
    text.append(buffer, got);
  // Standard output is in text mode, as Windows programs' are.
  std::erase(text, '\r');
  return text;
}

DWORD finish(Child& child) {
  ::WaitForSingleObject(child.process, 60000);
  DWORD status = 1000;
  ::GetExitCodeProcess(child.process, &status);
  ::CloseHandle(child.process);
  ::CloseHandle(child.out);
  return status;
}

struct Ran {
  DWORD status = 1000;
  std::string out;  // standard output and error, as one
};

// The program run to its end, started as start() starts it.
Ran run(const std::wstring& args, const std::filesystem::path& dir, DWORD flags = 0,
        const std::optional<std::string>& input = std::nullopt) {
  Child child = start(args, dir, flags, input);
  if (!child.out) {
    ADD_FAILURE() << "vostrel-cli.exe did not start";
    return {};
  }
  std::string out = readAll(child.out);
  return {finish(child), std::move(out)};
}

// Written with the system's own call: the test's helpers would convert the name.
bool writeWide(const std::filesystem::path& path, const Bytes& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) &&
            put == bytes.size();
  ::CloseHandle(file);
  return ok;
}

// NTFS allows a name with a lone surrogate: it reaches the file system as it came, and
// is shown escaped. Wine cannot keep such a name on a Unix file system; there the file
// cannot be made, and the run names it as not read, which is as good a proof that no
// conversion on the way throws.
TEST(windows_process, name_that_is_not_utf16_is_taken_as_it_is_and_shown) {
  test::TempDir dir;
  const std::wstring odd = L"x\xD800y.fil";
  test::writeFile(dir / "a.fil", amaFile(records(2)));
  const bool made = writeWide(dir / odd, amaFile(records(3, 10)));
  auto [status, out] = run(L"merge a.fil \"" + odd + L"\" missing\xDC01.fil", dir.path());
  EXPECT_EQ(status, 3u) << out;
  const std::string oddNotRead =
      made ? "" : "vostrel-cli: Не прочитан: x\\uD800y.fil: нет такого файла или папки\n";
  EXPECT_EQ(out, "a.fil\nx\\uD800y.fil\nmissing\\uDC01.fil\n" + oddNotRead +
                     "vostrel-cli: Не прочитан: missing\\uDC01.fil: нет такого файла или папки\n"
                     "Обработано блоков: 1\n");
  auto expected = records(2);
  if (made) {
    for (auto& r : records(3, 10)) expected.push_back(r);
  }
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(expected)));
}

// In a report in JSON a name that is not UTF-16 is kept whole: its units in hex.
TEST(windows_process, json_keeps_a_name_that_is_not_utf16) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(2)));
  auto [status, out] = run(L"inspect --json a.fil missing\xDC01.fil", dir.path());
  EXPECT_EQ(status, 1u) << out;
  EXPECT_NE(out.find("\"utf16\": \"006d0069007300730069006e0067dc01002e00660069006c\""),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("\"shown\": \"missing\\\\uDC01.fil\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"path\": \"a.fil\""), std::string::npos) << out;
}

// cmd.exe hands "*.fil" over as it stands: the program expands it, sorted by name as
// Windows compares names, and leaves one that matches nothing as it is.
TEST(windows_process, wildcards_are_expanded_in_name_order) {
  test::TempDir dir;
  // Wide: a narrow name would be taken in the ANSI code page.
  const std::filesystem::path folder = dir / L"Папка";
  std::filesystem::create_directory(folder);
  test::writeFile(folder / "b.fil", amaFile(records(1, 2)));
  test::writeFile(folder / "A2.FIL", amaFile(records(1, 1)));
  test::writeFile(folder / "a1.fil", amaFile(records(1, 0)));
  test::writeFile(folder / "c.txt", amaFile(records(1, 9)));
  auto [status, out] = run(L"merge Папка\\*.fil x?.fil", dir.path());
  EXPECT_EQ(status, 3u) << out;
  EXPECT_TRUE(out.starts_with("Папка\\a1.fil\nПапка\\A2.FIL\nПапка\\b.fil\nx?.fil\n")) << out;
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3))));
}

// What Windows says of a name it refuses is told apart: a pattern that matched no file,
// in a folder that is there or not, a name with a character Windows forbids, and a bare
// drive, which is a folder.
TEST(windows_process, refused_names_say_why) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(1)));
  auto [status, out] = run(L"merge нет\\*.fil a<b.fil zz*.fil Z: a.fil", dir.path());
  EXPECT_EQ(status, 3u) << out;
  EXPECT_EQ(out,
            "нет\\*.fil\na<b.fil\nzz*.fil\nZ:\na.fil\n"
            "vostrel-cli: Не прочитан: нет\\*.fil: нет такой папки\n"
            "vostrel-cli: Не прочитан: a<b.fil: недопустимое имя файла\n"
            "vostrel-cli: Не прочитан: zz*.fil: нет файлов по этому шаблону\n"
            "vostrel-cli: Не прочитан: Z:: это папка\n"
            "Обработано блоков: 1\n");
}

// Task Manager names a process by its description: the Russian one comes first.
TEST(windows_process, description_is_russian_first) {
  const std::wstring exe = cliPath().wstring();
  DWORD ignored = 0;
  std::vector<char> info(::GetFileVersionInfoSizeW(exe.c_str(), &ignored));
  ASSERT_FALSE(info.empty());
  ASSERT_TRUE(::GetFileVersionInfoW(exe.c_str(), 0, DWORD(info.size()), info.data()));
  struct Translation {
    WORD language, codePage;
  }* translations = nullptr;
  UINT size = 0;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translations), &size));
  ASSERT_GE(size, sizeof *translations);
  EXPECT_EQ(translations[0].language, 0x419);
  wchar_t* text = nullptr;
  ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\StringFileInfo\\041904B0\\FileDescription",
                               reinterpret_cast<void**>(&text), &size));
  EXPECT_EQ(std::wstring(text), L"Vostrel для S-12, командная строка");
}

// /? asks for help, as of Windows' own programs: the whole help, or a command's.
TEST(windows_process, slash_question_mark_shows_the_help) {
  test::TempDir dir;
  for (const wchar_t* line : {L"/?", L"merge /?"}) {
    auto [status, out] = run(line, dir.path());
    EXPECT_EQ(status, 0u) << out;
    EXPECT_TRUE(out.starts_with("Использование:\n  vostrel-cli merge")) << out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "800.fil"));
}

// A list from Notepad: UTF-8 with a BOM, CRLF line ends, names in Cyrillic.
TEST(windows_process, list_in_utf8_with_a_bom) {
  test::TempDir dir;
  test::writeFile(dir / L"Файл один.fil", amaFile(records(2)));
  test::writeFile(dir / L"два.fil", amaFile(records(2, 2)));
  const std::string list = "\xEF\xBB\xBFдва.fil\r\nФайл один.fil\r\n";
  test::writeFile(dir / "list.txt", Bytes(list.begin(), list.end()));
  auto [status, out] = run(L"merge --files-from list.txt", dir.path());
  EXPECT_EQ(status, 0u) << out;
  EXPECT_EQ(out, "два.fil\nФайл один.fil\nОбработано блоков: 1\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"),
                        expectedOutput(test::concat(records(2, 2), records(2)))));
}

// text in code page, or nothing when a character has no byte there.
std::optional<std::string> inCodePage(std::wstring_view text, UINT codePage) {
  BOOL defaulted = FALSE;
  const int size = static_cast<int>(text.size());
  int n = ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                nullptr, &defaulted);
  std::string bytes(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(codePage, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), n,
                        nullptr, &defaulted);
  if (n <= 0 || defaulted) return std::nullopt;
  return bytes;
}

// Two names that both 8-bit code pages of this system hold, each in other bytes: in
// Cyrillic where they are 1251 and 866, else in Latin letters with accents (1252, 437).
std::optional<std::pair<std::wstring, std::wstring>> namesOfBothCodePages() {
  const std::pair<std::wstring, std::wstring> candidates[] = {{L"ама.fil", L"Файл два.fil"},
                                                              {L"été.fil", L"naïve ü.fil"}};
  for (const auto& names : candidates) {
    bool fit = true;
    for (const auto& name : {names.first, names.second}) {
      auto ansi = inCodePage(name, ::GetACP()), oem = inCodePage(name, ::GetOEMCP());
      fit = fit && ansi && oem && *ansi != *oem;
    }
    if (fit) return names;
  }
  return std::nullopt;
}

// A list as a program without UTF-8 writes it: Notepad's "ANSI", cmd's "dir /b >" in
// the console's (OEM) code page. The names that exist tell which; a list that neither
// reads whole is refused before 800.fil is touched.
struct CodePageRow {
  const char* name;
  UINT first;  // the code page of each name; 0 for the ANSI one, 1 for OEM
  UINT second;
  bool bom = false;  // a UTF-8 BOM in front, which the bytes then belie
  DWORD status = 0;
  const char* problem = "";
};

void PrintTo(const CodePageRow& r, std::ostream* os) { *os << r.name; }

class windows_code_page : public ::testing::TestWithParam<CodePageRow> {};

TEST_P(windows_code_page, list_read_in_the_code_page_that_names_files) {
  auto names = namesOfBothCodePages();
  if (!names) GTEST_SKIP() << "no letters held by both code pages " << ::GetACP() << ", " << ::GetOEMCP();
  const auto& row = GetParam();
  auto codePage = [](UINT which) { return which == 0 ? ::GetACP() : ::GetOEMCP(); };
  test::TempDir dir;
  test::writeFile(dir / names->first, amaFile(records(2)));
  test::writeFile(dir / names->second, amaFile(records(3, 10)));
  const Bytes earlier = expectedOutput(records(1, 99));
  test::writeFile(dir / "800.fil", earlier);
  std::string list = (row.bom ? "\xEF\xBB\xBF" : "") + *inCodePage(names->second, codePage(row.second)) +
                     "\r\n" + *inCodePage(names->first, codePage(row.first)) + "\r\n";
  test::writeFile(dir / "list.txt", Bytes(list.begin(), list.end()));
  auto [status, out] = run(L"merge --files-from list.txt", dir.path());
  EXPECT_EQ(status, row.status) << out;
  if (row.status == 0) {
    EXPECT_EQ(out, utf::toUtf8(names->second) + "\n" + utf::toUtf8(names->first) +
                       "\nОбработано блоков: 1\n");
    EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"),
                          expectedOutput(test::concat(records(3, 10), records(2)))));
  } else {
    EXPECT_TRUE(out.starts_with("vostrel-cli: Не прочитан список файлов: list.txt: ")) << out;
    EXPECT_NE(out.find(row.problem), std::string::npos) << out;
    EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), earlier));
  }
}

INSTANTIATE_TEST_SUITE_P(
    table, windows_code_page,
    ::testing::Values(CodePageRow{"notepad_ansi", 0, 0}, CodePageRow{"cmd_dir_in_oem", 1, 1},
                      CodePageRow{"mixed", 0, 1, false, 1,
                                  "ни в кодировке ANSI, ни в кодировке OEM нет файла"},
                      CodePageRow{"utf8_bom_on_ansi_bytes", 0, 0, true, 1,
                                  "у него метка UTF-8, но в нём есть байты не в UTF-8"}),
    [](const auto& info) { return std::string(info.param.name); });

// text as UTF-16LE with a BOM, as PowerShell 5.1 writes it.
std::string utf16le(std::wstring_view text) {
  std::string bytes = "\xFF\xFE";
  for (wchar_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// PowerShell 5.1's ">" writes UTF-16LE with a BOM; a name in it is a Windows name as it
// stands.
TEST(windows_process, list_in_utf16_from_powershell) {
  test::TempDir dir;
  test::writeFile(dir / L"два.fil", amaFile(records(2, 2)));
  test::writeFile(dir / L"Файл один.fil", amaFile(records(2)));
  std::string list = utf16le(L"Файл один.fil\r\nдва.fil\r\n");
  test::writeFile(dir / "list.txt", Bytes(list.begin(), list.end()));
  auto [status, out] = run(L"merge --files-from list.txt", dir.path());
  EXPECT_EQ(status, 0u) << out;
  EXPECT_EQ(out, "Файл один.fil\nдва.fil\nОбработано блоков: 1\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"),
                        expectedOutput(test::concat(records(2), records(2, 2)))));
}

// A list piped into "--files-from -" is read as the bytes it holds. In UTF-16 "К" is
// 1A 04, and the C library's text mode would end the input at that 0x1A, here at the
// very first name.
TEST(windows_process, list_from_standard_input_is_read_as_bytes) {
  test::TempDir dir;
  test::writeFile(dir / L"Книга.fil", amaFile(records(2)));
  test::writeFile(dir / L"два.fil", amaFile(records(2, 2)));
  auto [status, out] =
      run(L"merge --files-from -", dir.path(), 0, utf16le(L"Книга.fil\r\nдва.fil\r\n"));
  EXPECT_EQ(status, 0u) << out;
  EXPECT_EQ(out, "Книга.fil\nдва.fil\nОбработано блоков: 1\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"),
                        expectedOutput(test::concat(records(2), records(2, 2)))));
}

// To a console the program writes UTF-16, which reads right whatever the console's code
// page, and it leaves the code page as it found it: the child shares our console, and
// its characters are read back from the screen buffer.
TEST(windows_process, console_shows_the_text_and_keeps_its_code_page) {
  if (!::GetConsoleWindow() && !::AllocConsole()) GTEST_SKIP() << "no console to share";
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE screen = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  const UINT before = ::GetConsoleOutputCP();
  ASSERT_TRUE(::SetConsoleOutputCP(866));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = screen;
  startup.hStdError = screen;
  PROCESS_INFORMATION info{};
  test::TempDir dir;
  std::wstring line = L"\"" + cliPath().wstring() + L"\" merge none.fil";
  ASSERT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               dir.path().c_str(), &startup, &info));
  ::WaitForSingleObject(info.hProcess, 60000);
  ::CloseHandle(info.hThread);
  ::CloseHandle(info.hProcess);
  CONSOLE_SCREEN_BUFFER_INFO size{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(screen, &size));
  std::wstring shown(static_cast<std::size_t>(size.dwSize.X) * size.dwSize.Y, L' ');
  DWORD got = 0;
  ::ReadConsoleOutputCharacterW(screen, shown.data(), static_cast<DWORD>(shown.size()), {0, 0},
                                &got);
  EXPECT_EQ(::GetConsoleOutputCP(), 866u);
  ::SetConsoleOutputCP(before);
  ::CloseHandle(screen);
  EXPECT_NE(shown.find(L"vostrel-cli: Не прочитан ни один файл"), std::wstring::npos)
      << "the console shows: " << utf::toUtf8(shown);
}

// A name that reaches a device from any folder, whatever its extension, is named and never
// read: a serial port would keep the run waiting for ever, a console for its user.
TEST(windows_process, devices_are_named_and_never_read) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(2)));
  auto child = start(L"merge a.fil AUX.fil COM1 con CON.fil NUL", dir.path());
  ASSERT_TRUE(child.out);
  if (::WaitForSingleObject(child.process, 30000) == WAIT_TIMEOUT) {
    ::TerminateProcess(child.process, 1);
    ADD_FAILURE() << "the run waited on a device";
  }
  std::string out = readAll(child.out);
  EXPECT_EQ(finish(child), 3u) << out;
  std::string expected = "a.fil\nAUX.fil\nCOM1\ncon\nCON.fil\nNUL\n";
  for (const char* name : {"AUX.fil", "COM1", "con", "CON.fil", "NUL"}) {
    expected += std::string("vostrel-cli: Не прочитан: ") + name + ": это не файл, а устройство\n";
  }
  EXPECT_EQ(out, expected + "Обработано блоков: 1\n");
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(2))));

  // check takes what merge takes: it refuses the same devices, and waits on none.
  auto check = start(L"check AUX.fil con 800.fil", dir.path());
  ASSERT_TRUE(check.out);
  if (::WaitForSingleObject(check.process, 30000) == WAIT_TIMEOUT) {
    ::TerminateProcess(check.process, 1);
    ADD_FAILURE() << "check waited on a device";
  }
  std::string checked = readAll(check.out);
  EXPECT_EQ(finish(check), 1u) << checked;
  EXPECT_EQ(checked,
            "vostrel-cli: Не прочитан: AUX.fil: это не файл, а устройство\n"
            "vostrel-cli: Не прочитан: con: это не файл, а устройство\n"
            "800.fil: блоков: 1, записей: 2\n");
}

// The run's own lock named as a source is skipped, as the output is: its records, none,
// never replace a good 800.fil, and it is no file that could not be read.
TEST(windows_process, the_runs_own_lock_is_skipped) {
  test::TempDir dir;
  test::writeFile(dir / "b.fil", amaFile(records(3, 10)));
  const Bytes earlier = expectedOutput(records(40, 500));
  test::writeFile(dir / "800.fil", earlier);
  Ran alone = run(L"merge .vostrel-800.lock", dir.path());
  EXPECT_EQ(alone.status, 1u) << alone.out;
  EXPECT_TRUE(
      alone.out.starts_with(".vostrel-800.lock\nvostrel-cli: Пропущен: .vostrel-800.lock: это "
                            "файл блокировки самой обработки\n"))
      << alone.out;
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), earlier));
  Ran among = run(L"merge .vostrel-800.lock b.fil", dir.path());
  EXPECT_EQ(among.status, 0u) << among.out;
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(3, 10))));
}

// A named pipe keeps the run waiting on its source, with its temporary made.
// A viewer that holds 800.fil open, letting others read and write but not remove it:
// the replacement is refused, and the reason names the program, not permissions.
TEST(windows_process, output_held_open_by_another_program_is_named) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(2)));
  const Bytes old = {'o', 'l', 'd'};
  test::writeFile(dir / "800.fil", old);
  HANDLE held =
      ::CreateFileW((dir / "800.fil").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  auto [status, out] = run(L"merge a.fil", dir.path());
  EXPECT_EQ(status, 1u) << out;
  ::CloseHandle(held);
  EXPECT_NE(out.find("vostrel-cli: Не удалось заменить файл 800.fil: файл занят другой программой"),
            std::string::npos)
      << out;
  EXPECT_EQ(readFile(dir / "800.fil"), old);
  // Wine's ReplaceFileW leaves a file of its own behind on this failure; none of ours stays.
  for (const auto& name : dir.names()) EXPECT_FALSE(name.starts_with(".vostrel-")) << name;
}

// The replaced file's attributes stay with the name, as its security descriptor does.
TEST(windows_process, replaced_output_keeps_its_attributes) {
  test::TempDir dir;
  test::writeFile(dir / "a.fil", amaFile(records(2)));
  test::writeFile(dir / "800.fil", {'o', 'l', 'd'});
  ASSERT_TRUE(::SetFileAttributesW((dir / "800.fil").c_str(), FILE_ATTRIBUTE_HIDDEN));
  auto [status, out] = run(L"merge a.fil", dir.path());
  EXPECT_EQ(status, 0u) << out;
  EXPECT_TRUE(sameBytes(readFile(dir / "800.fil"), expectedOutput(records(2))));
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
    GTEST_SKIP() << "Wine's ReplaceFileW does not carry attributes over; Windows' does";
  }
  EXPECT_TRUE(::GetFileAttributesW((dir / "800.fil").c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(windows_process, ctrl_break_removes_the_temporary) {
  test::TempDir dir;
  const Bytes old = {'o', 'l', 'd'};
  test::writeFile(dir / "800.fil", old);
  const std::wstring pipeName =
      L"\\\\.\\pipe\\vostrel-test-" + std::to_wstring(::GetCurrentProcessId());
  HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 4096,
                                   4096, 0, nullptr);
  ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  // The event goes through a console that the child shares with us.
  if (!::GetConsoleWindow()) ::AllocConsole();
  auto child = start(L"merge \"" + pipeName + L"\"", dir.path(), CREATE_NEW_PROCESS_GROUP);
  ASSERT_TRUE(child.out);
  ASSERT_TRUE(::ConnectNamedPipe(pipe, nullptr) || ::GetLastError() == ERROR_PIPE_CONNECTED);
  // Connected: the run has made its temporary and now waits for the source's bytes.
  EXPECT_EQ(dir.names().size(), 3u) << "800.fil, the temporary and the lock";
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, ::GetProcessId(child.process))) {
    DWORD error = ::GetLastError();
    ::TerminateProcess(child.process, 1);
    finish(child);
    ::CloseHandle(pipe);
    GTEST_SKIP() << "no console to send Ctrl+Break through (error " << error
                 << "): Wine gives none here; the handler's work is tested in process";
  }
  DWORD status = finish(child);
  ::CloseHandle(pipe);
  EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(dir.names(), std::vector<std::string>{"800.fil"});
  EXPECT_EQ(readFile(dir / "800.fil"), old);
}

}  // namespace
}  // namespace vostrel
