// The runs of the programs under test on Windows: CreateProcessW with the wide command line
// and environment, and pipes read by two threads.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstring>
#include <cwchar>
#include <thread>

#include "e2e_support.h"

namespace {

// Exit codes from this value on are the system's codes of a crash, not a status.
constexpr DWORD kFirstCrashCode = 0xC0000000;
constexpr std::size_t kPathBuffer = 4 * MAX_PATH;

// A command-line word quoted as CommandLineToArgvW and the C library read it back.
std::wstring quoted(const std::wstring& word) {
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) return word;
  std::wstring result = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote itself escaped.
    result.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    result.push_back(c);
  }
  result.append(backslashes * 2, L'\\');
  result.push_back(L'"');
  return result;
}

// The folder of the running test program, where the programs that it runs were built.
std::wstring own_folder() {
  wchar_t buffer[kPathBuffer];
  const DWORD length = GetModuleFileNameW(nullptr, buffer, kPathBuffer);
  std::wstring path(buffer, length);
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Whether one of the entries names the locale of the messages (LC_ALL, LC_MESSAGES, LANG).
bool names_messages_locale(const std::vector<std::string>& entries) {
  for (const std::string& entry : entries) {
    for (const char* name : {"LC_ALL=", "LC_MESSAGES=", "LANG="}) {
      if (entry.compare(0, std::strlen(name), name) == 0 && entry.size() > std::strlen(name)) {
        return true;
      }
    }
  }
  return false;
}

// The environment block of a child: this process's variables less the output variables,
// then those of extra with the colours pinned, each replacing a variable of the same name (compared
// without regard to case, as the system does). Where extra names no locale of the messages, LANG=C
// stands for the POSIX run without one, so that the user's interface language (which decides on
// Windows then) does not: the runs of the suite mean the same on both systems.
std::wstring environment_block(std::vector<std::string> extra, bool system_locale) {
  if (!system_locale && !names_messages_locale(extra)) extra.insert(extra.begin(), "LANG=C");
  extra = with_pinned_colors(extra);
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    if (!is_output_variable(narrow(entry).c_str())) entries.push_back(entry);
  }
  FreeEnvironmentStringsW(block);
  for (const std::string& added : extra) {
    const std::wstring wide = widen(added);
    const std::wstring name = wide.substr(0, wide.find(L'=') + 1);
    for (auto it = entries.begin(); it != entries.end();) {
      if (_wcsnicmp(it->c_str(), name.c_str(), name.size()) == 0) {
        it = entries.erase(it);
      } else {
        ++it;
      }
    }
    entries.push_back(wide);
  }
  std::wstring result;
  for (const std::wstring& entry : entries) {
    result += entry;
    result.push_back(L'\0');
  }
  result.push_back(L'\0');
  return result;
}

void drain(HANDLE pipe, std::string* into) {
  char buffer[65536];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) into->append(buffer, got);
}

// The path of a program: a bare name is one built beside the test program.
std::wstring program_path(const std::string& program) {
  std::wstring application = widen(program);
  if (application.find_first_of(L"\\/:") == std::wstring::npos) {
    application = own_folder() + application;
  }
  return application;
}

// Starts program with its standard output on out and its standard error on err; false when
// it cannot be started.
bool start(const std::string& program, const std::vector<std::string>& arguments,
           const std::vector<std::string>& extra_environment, HANDLE out, HANDLE err,
           PROCESS_INFORMATION* process, bool system_locale = false) {
  const std::wstring application = program_path(program);
  std::wstring command_line = quoted(application);
  for (const std::string& argument : arguments) command_line += L" " + quoted(widen(argument));
  std::wstring environment = environment_block(extra_environment, system_locale);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE null_input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inherited, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = null_input;
  startup.hStdOutput = out;
  startup.hStdError = err;
  const bool started =
      CreateProcessW(application.c_str(), &command_line[0], nullptr, nullptr, TRUE,
                     CREATE_UNICODE_ENVIRONMENT, &environment[0], nullptr, &startup, process) != 0;
  if (null_input != INVALID_HANDLE_VALUE) CloseHandle(null_input);
  return started;
}

// Waits for a started process; its exit status, or -1 when it crashed.
int wait_for(PROCESS_INFORMATION* process) {
  WaitForSingleObject(process->hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process->hProcess, &code);
  CloseHandle(process->hProcess);
  CloseHandle(process->hThread);
  return code >= kFirstCrashCode ? -1 : static_cast<int>(code);
}

// A pipe whose write end a child inherits.
bool make_pipe(HANDLE* read_end, HANDLE* write_end) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  if (!CreatePipe(read_end, write_end, &inherited, 0)) return false;
  SetHandleInformation(*read_end, HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

namespace {

RunResult run(const std::string& program, const std::vector<std::string>& arguments,
              const std::vector<std::string>& environment, bool system_locale) {
  RunResult result;
  HANDLE out_read, out_write, err_read, err_write;
  if (!make_pipe(&out_read, &out_write)) return result;
  if (!make_pipe(&err_read, &err_write)) return result;
  PROCESS_INFORMATION process{};
  const bool started =
      start(program, arguments, environment, out_write, err_write, &process, system_locale);
  CloseHandle(out_write);
  CloseHandle(err_write);
  if (started) {
    std::thread err_reader(drain, err_read, &result.err);
    drain(out_read, &result.out);
    err_reader.join();
    result.status = wait_for(&process);
  }
  CloseHandle(out_read);
  CloseHandle(err_read);
  return result;
}

}  // namespace

RunResult run_program(const std::string& program, const std::vector<std::string>& arguments,
                      const std::vector<std::string>& environment,
                      const std::function<void()>& in_child) {
  if (in_child) {
    RunResult result;
    result.err = "<no code can run in a child before its program on Windows>";
    return result;
  }
  return run(program, arguments, environment, false);
}

RunResult run_kavo_with_system_locale(const std::vector<std::string>& arguments,
                                      const std::vector<std::string>& environment) {
  return run(KAVO_BINARY, arguments, environment, true);
}

std::string kavo_binary() {
  return narrow(program_path(KAVO_BINARY));
}

RunResult run_kavo_binary_into(RedirectedStream stream, const std::string& path,
                               const std::vector<std::string>& arguments) {
  RunResult result;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileW(widen(path).c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return result;
  HANDLE read_end, write_end;
  if (!make_pipe(&read_end, &write_end)) {
    CloseHandle(file);
    return result;
  }
  const bool to_out = stream == REDIRECT_STDOUT;
  PROCESS_INFORMATION process{};
  const bool started = start(KAVO_BINARY, arguments, {}, to_out ? file : write_end,
                             to_out ? write_end : file, &process);
  CloseHandle(write_end);
  CloseHandle(file);
  if (started) {
    drain(read_end, to_out ? &result.err : &result.out);
    result.status = wait_for(&process);
  }
  CloseHandle(read_end);
  return result;
}

std::string run_kavo_binary_merged(const std::vector<std::string>& arguments,
                                   const std::vector<std::string>& environment) {
  HANDLE read_end, write_end;
  if (!make_pipe(&read_end, &write_end)) return "<no pipe>";
  PROCESS_INFORMATION process{};
  const bool started = start(KAVO_BINARY, arguments, environment, write_end, write_end, &process);
  CloseHandle(write_end);
  std::string received;
  drain(read_end, &received);
  CloseHandle(read_end);
  if (started) wait_for(&process);
  return received;
}

std::function<void()> unprivileged() {
  // A step that no run on Windows can take: the run fails and says so.
  return [] {};
}

std::string shown_in_sjis(const std::string& name) {
  return to_sjis(name);
}
