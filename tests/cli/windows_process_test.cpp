// vostrel-cli.exe as a process: names that are not valid UTF-16, and Ctrl+Break.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <thread>

#include "support/files.h"

namespace vostrel {
namespace {

using test::amaFile;
using test::Bytes;
using test::expectedOutput;
using test::readFile;
using test::records;
using test::sameBytes;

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

Child start(const std::wstring& args, const std::filesystem::path& dir, DWORD flags = 0) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  ::CreatePipe(&read, &write, &inherit, 0);
  ::SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION info{};
  std::wstring line = L"\"" + cliPath().wstring() + L"\" " + args;
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, flags, nullptr, dir.c_str(),
                        &startup, &info)) {
    ::CloseHandle(read);
    read = nullptr;
  }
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
  auto child = start(L"merge a.fil \"" + odd + L"\" missing\xDC01.fil", dir.path());
  ASSERT_TRUE(child.out);
  std::string out = readAll(child.out);
  EXPECT_EQ(finish(child), 3u) << out;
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
}

// A named pipe keeps the run waiting on its source, with its temporary made.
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
