// What the host-windows-*.cc files share: text between UTF-8 and UTF-16, paths in the form
// the system takes, errno from the system's error codes, reserved device names and the
// identity of a file. For those files only.
//
// The program holds paths as UTF-8 and names files as DOS does ("\", "/" and ":" as
// separators, names in any case); the system is always called with UTF-16 paths, through its
// wide-character functions, so that every name that Windows can hold works.
#ifndef KAVO_HOST_HOST_WINDOWS_H_
#define KAVO_HOST_HOST_WINDOWS_H_

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>

// ---- Text ----

// UTF-8 to UTF-16; false (errno EILSEQ) when text is no valid UTF-8.
bool windows_widen(const char* text, std::wstring* wide);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string windows_narrow(const wchar_t* wide, std::size_t length);
std::string windows_narrow(const std::wstring& wide);

// ---- Errors ----

// The errno that stands for a system error code (EIO for codes without a better one).
int windows_errno(DWORD error);
// Sets errno from GetLastError().
void windows_set_errno();
// Whether a system error code says that a path does not exist.
bool windows_is_missing(DWORD error);

// ---- Paths ----

// The path as the system is given it: UTF-16, "/" turned into "\", and made absolute in the
// "\\?\" form when it is long, so that no call is limited to MAX_PATH. False (errno set)
// when the path is no valid UTF-8.
bool windows_system_path(const char* path, std::wstring* system_path);
// The absolute form of a path (GetFullPathNameW); false with errno set.
bool windows_full_path(const std::wstring& path, std::wstring* full);
// Whether the last component of path is a reserved device name (CON, PRN, AUX, NUL, COM0-9,
// LPT0-9, CONIN$, CONOUT$, CLOCK$, with any extension, in any case), which names a device in
// every folder.
bool windows_reserved_name(const char* path);

// ---- Console ----

// Whether standard output is a console window whose output code page is UTF-8 (65001).
bool windows_console_is_utf8();

// ---- Console events ----

// Sets the handler that removes the new files of staged outputs when a console's Ctrl-C,
// Ctrl-Break or close ends the run.
void windows_catch_console_events();

// ---- Identity ----

// What makes a file itself: the serial number of its volume and its index there, the
// 128-bit id where the volume has one, else the 64-bit index in the first eight bytes.
struct WindowsFileId {
  unsigned long long volume;
  unsigned char index[16];
};
// The identity of an open file; false with errno set.
bool windows_file_id(HANDLE handle, WindowsFileId* id);

#endif  // KAVO_HOST_HOST_WINDOWS_H_
