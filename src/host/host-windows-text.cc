// Environment and text on Windows: variables read as UTF-16 and given as UTF-8, code page
// 932 decoded character by character, and the display width of a text.
#include <cstring>
#include <map>
#include <string>

#include "host/host.h"
#include "host/host_testing.h"
#include "host/host_windows.h"

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8
constexpr UINT kShiftJisCodePage = 932;

// Lead bytes of the two-byte characters of code page 932.
bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Single bytes that the system maps to characters of its own (U+0080, U+F8F0 to U+F8F3) but
// that start no character of code page 932 as the C libraries know it: invalid here too, so
// that a text reads the same on every system.
bool is_unassigned_byte(unsigned char byte) {
  return byte == 0x80 || byte == 0xA0 || byte >= 0xFD;
}

struct WideRange {
  unsigned first;
  unsigned last;
};

// The ranges of characters that a terminal shows two columns wide (East Asian Wide and
// Fullwidth).
constexpr WideRange kWideRanges[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F},
    {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
};

// Characters that take no column: combining marks and the zero-width characters.
constexpr WideRange kZeroWidthRanges[] = {
    {0x0300, 0x036F}, {0x200B, 0x200F}, {0x2028, 0x202E}, {0x2060, 0x2064},
    {0x20D0, 0x20FF}, {0x3099, 0x309A}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F},
};

bool in_ranges(unsigned code, const WideRange* ranges, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (code >= ranges[i].first && code <= ranges[i].last) return true;
  }
  return false;
}

int code_point_width(unsigned code) {
  if (in_ranges(code, kZeroWidthRanges, sizeof kZeroWidthRanges / sizeof kZeroWidthRanges[0])) {
    return 0;
  }
  return in_ranges(code, kWideRanges, sizeof kWideRanges / sizeof kWideRanges[0]) ? 2 : 1;
}

constexpr char kNoCp932Form = '?';
// Bytes of the longest character of code page 932.
constexpr int kLongestCp932Character = 2;
// UTF-16: characters from U+10000 on take two units, a high and a low surrogate.
constexpr unsigned kFirstSupplementary = 0x10000;
constexpr unsigned kHighSurrogate = 0xD800;
constexpr unsigned kLowSurrogate = 0xDC00;
constexpr unsigned kSurrogateBits = 10;  // of the character each surrogate carries
constexpr unsigned kSurrogateMask = (1u << kSurrogateBits) - 1;

// Decodes one UTF-8 character at text; its length in bytes, 0 when the bytes are no
// character.
std::size_t decode_utf8(const unsigned char* text, std::size_t left, unsigned* code) {
  const unsigned char first = text[0];
  std::size_t length;
  unsigned value;
  unsigned smallest;
  if (first < 0x80) {
    *code = first;
    return 1;
  } else if ((first & 0xE0) == 0xC0) {
    length = 2;
    value = first & 0x1F;
    smallest = 0x80;
  } else if ((first & 0xF0) == 0xE0) {
    length = 3;
    value = first & 0x0F;
    smallest = 0x800;
  } else if ((first & 0xF8) == 0xF0) {
    length = 4;
    value = first & 0x07;
    smallest = 0x10000;
  } else {
    return 0;
  }
  if (left < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (text[i] & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

// The system always has code page 932; a test may take it away.
bool no_converter_pretended = false;

}  // namespace

void host_pretend_no_cp932_converter(bool pretend) {
  no_converter_pretended = pretend;
}

const char* host_environment(const char* name) {
  // Each value stays where it is until the same variable is read again.
  static std::map<std::string, std::string> values;
  std::wstring wide_name;
  if (!windows_widen(name, &wide_name)) return nullptr;
  const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return nullptr;
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), &value[0], needed);
  if (length >= needed) return nullptr;
  value.resize(length);
  std::string& stored = values[name];
  stored = windows_narrow(value);
  return stored.c_str();
}

bool host_cp932_to_utf8(const char* text, std::size_t length, std::string* utf8) {
  utf8->clear();
  if (no_converter_pretended) {
    utf8->assign(text, length);
    return false;
  }
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
  std::size_t at = 0;
  while (at < length) {
    const unsigned char byte = bytes[at];
    if (byte < 0x80) {
      utf8->push_back(static_cast<char>(byte));
      ++at;
      continue;
    }
    const std::size_t size = is_lead_byte(byte) ? 2 : 1;
    wchar_t wide[2];
    const int count = size > length - at || is_unassigned_byte(byte)
                          ? 0
                          : ::MultiByteToWideChar(kShiftJisCodePage, MB_ERR_INVALID_CHARS,
                                                  text + at, static_cast<int>(size), wide, 2);
    if (count <= 0) {
      // An invalid or cut-off character: one replacement for its first byte, then go on.
      utf8->append(kReplacement);
      ++at;
      continue;
    }
    utf8->append(windows_narrow(wide, static_cast<std::size_t>(count)));
    at += size;
  }
  return true;
}

int host_display_width(const char* utf8) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(utf8);
  std::size_t left = std::strlen(utf8);
  int columns = 0;
  while (left > 0) {
    unsigned code = 0;
    std::size_t used = decode_utf8(at, left, &code);
    if (used == 0) {
      used = 1;
      columns += 1;
    } else {
      columns += code_point_width(code);
    }
    at += used;
    left -= used;
  }
  return columns;
}

void host_name_from_song(const char* song_bytes, char* out) {
  std::string utf8;
  host_cp932_to_utf8(song_bytes, std::strlen(song_bytes), &utf8);
  if (utf8.size() >= kHostPathSize) utf8.resize(kHostPathSize - 1);
  std::memcpy(out, utf8.c_str(), utf8.size() + 1);
}

bool host_name_to_cp932(const char* name, char* out, std::size_t size) {
  if (size == 0) return false;
  std::size_t filled = 0;
  const unsigned char* at = reinterpret_cast<const unsigned char*>(name);
  std::size_t left = std::strlen(name);
  while (left > 0) {
    unsigned code = 0;
    std::size_t used = decode_utf8(at, left, &code);
    // Character by character, so that one without a form of its own is one "?"; without a
    // best fit, which would show a character as another (U+00A5 as a backslash).
    int count = 0;
    char bytes[kLongestCp932Character];
    if (used != 0) {
      wchar_t wide[2];
      int units = 1;
      if (code < kFirstSupplementary) {
        wide[0] = static_cast<wchar_t>(code);
      } else {
        const unsigned offset = code - kFirstSupplementary;
        wide[0] = static_cast<wchar_t>(kHighSurrogate + (offset >> kSurrogateBits));
        wide[1] = static_cast<wchar_t>(kLowSurrogate + (offset & kSurrogateMask));
        units = 2;
      }
      BOOL defaulted = FALSE;
      count = ::WideCharToMultiByte(kShiftJisCodePage, WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                                    sizeof bytes, nullptr, &defaulted);
      if (defaulted) count = 0;
    } else {
      used = 1;
    }
    if (count <= 0) {
      bytes[0] = kNoCp932Form;
      count = 1;
    }
    // Whole characters only, and room for the terminator.
    if (filled + static_cast<std::size_t>(count) >= size) {
      out[filled] = '\0';
      return false;
    }
    std::memcpy(out + filled, bytes, static_cast<std::size_t>(count));
    filled += static_cast<std::size_t>(count);
    at += used;
    left -= used;
  }
  out[filled] = '\0';
  return true;
}
