// mkvmerge.exe for the Windows tests: reads its arguments from the wide
// command line as mkvmerge does, so what it sees is what a real mkvmerge
// would see.
//
//   mkvmerge --version              one version line
//   mkvmerge --echo ARG...          each ARG on a line of its own, as "arg " + hex of its UTF-8 bytes
//   mkvmerge --exit N               an error line, exit status N
//   mkvmerge --hang [--closed]      one line, then sleeps for ever (with its output closed)
//   mkvmerge --hang-with-child      starts a second stand-in that hangs, says its process id,
//                                   then hangs itself
//   mkvmerge [@OPTIONS.json] ...    as mkvmerge: every argument that is an absolute path, the
//                                   output's aside, must name a file; progress lines; the output
//                                   file (-o) gets the arguments, one a line
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string utf8(const wchar_t* wide) {
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

std::wstring wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
  return result;
}

void say(const std::string& line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

std::string readFile(const std::string& path) {
  std::ifstream in(wide(path).c_str(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

bool isFile(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void appendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code >> 18);
    out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// mkvmerge's option file: a JSON array of strings. False when it is not one.
bool readOptionFile(const std::string& text, std::vector<std::string>& args) {
  std::size_t i = 0;
  const auto skipBlanks = [&] {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
  };
  const auto hex4 = [&](unsigned& code) {
    if (i + 4 > text.size()) return false;
    code = static_cast<unsigned>(std::stoul(text.substr(i, 4), nullptr, 16));
    i += 4;
    return true;
  };
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  skipBlanks();
  if (i >= text.size() || text[i++] != '[') return false;
  skipBlanks();
  if (i < text.size() && text[i] == ']') return true;
  for (;;) {
    skipBlanks();
    if (i >= text.size() || text[i++] != '"') return false;
    std::string value;
    while (i < text.size() && text[i] != '"') {
      if (text[i] != '\\') {
        value += text[i++];
        continue;
      }
      if (++i >= text.size()) return false;
      const char escaped = text[i++];
      unsigned code = 0;
      switch (escaped) {
        case 'n': value += '\n'; break;
        case 't': value += '\t'; break;
        case 'r': value += '\r'; break;
        case 'b': value += '\b'; break;
        case 'f': value += '\f'; break;
        case 'u':
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code < 0xDC00) {
            unsigned low = 0;
            if (text.compare(i, 2, "\\u") != 0) return false;
            i += 2;
            if (!hex4(low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          appendUtf8(value, code);
          break;
        default: value += escaped;
      }
    }
    if (i++ >= text.size()) return false;
    args.push_back(value);
    skipBlanks();
    if (i < text.size() && text[i] == ',') {
      ++i;
      continue;
    }
    return i < text.size() && text[i] == ']';
  }
}

std::string hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const unsigned char c : bytes) text += {kDigits[c >> 4], kDigits[c & 15]};
  return text;
}

bool isAbsolute(const std::string& path) {
  return (path.size() > 2 && path[1] == ':' && (path[2] == '\\' || path[2] == '/')) || path.starts_with("\\\\");
}

[[noreturn]] void hang() {
  for (;;) ::Sleep(INFINITE);
}

// The copy's process id, or 0 when it could not be started.
DWORD startHangingCopy() {
  wchar_t self[MAX_PATH];
  ::GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" --hang";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  // Inherits this program's output: the pipe stays open while the copy lives.
  if (!::CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) return 0;
  ::CloseHandle(started.hThread);
  ::CloseHandle(started.hProcess);
  return started.dwProcessId;
}

int mux(const std::vector<std::string>& args) {
  std::string output;
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-o" || args[i] == "--output") output = args[i + 1];
  if (output.empty()) {
    say("#GUI#error No output file name was given.");
    return 2;
  }
  for (const auto& arg : args)
    if (isAbsolute(arg) && arg != output && !isFile(arg)) {
      say("#GUI#error The file '" + arg + "' could not be opened for reading: open file error.");
      return 2;
    }
  say("#GUI#progress 0%");
  say("#GUI#progress 50%");
  std::ofstream out(wide(output).c_str(), std::ios::binary);
  for (const auto& arg : args) out << arg << '\n';
  if (!out.flush()) {
    say("#GUI#error The file '" + output + "' could not be opened for writing.");
    return 2;
  }
  say("#GUI#progress 100%");
  return 0;
}

}  // namespace

int main() {
  int count = 0;
  wchar_t** wideArgs = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> args;
  for (int i = 1; i < count; ++i) args.push_back(utf8(wideArgs[i]));
  ::LocalFree(wideArgs);

  if (args.size() == 1 && args[0] == "--version") {
    say("mkvmerge v74.0.0 ('Stand-in') 64-bit");
    return 0;
  }
  if (!args.empty() && args[0] == "--echo") {
    for (std::size_t i = 1; i < args.size(); ++i) say("arg " + hex(args[i]));
    return 0;
  }
  if (args.size() == 2 && args[0] == "--exit") {
    say("#GUI#error asked to fail");
    return std::stoi(args[1]);
  }
  if (!args.empty() && args[0] == "--hang") {
    say("hanging");
    if (args.size() > 1 && args[1] == "--closed") {
      const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE), err = ::GetStdHandle(STD_ERROR_HANDLE);
      ::CloseHandle(out);
      if (err != out) ::CloseHandle(err);
    }
    hang();
  }
  if (!args.empty() && args[0] == "--hang-with-child") {
    const DWORD copy = startHangingCopy();
    say(copy ? "hanging with child " + std::to_string(copy) : "could not start a child");
    hang();
  }
  std::vector<std::string> expanded;
  for (const auto& arg : args) {
    if (!arg.starts_with('@')) {
      expanded.push_back(arg);
    } else if (!readOptionFile(readFile(arg.substr(1)), expanded)) {
      say("#GUI#error The JSON option file '" + arg.substr(1) + "' could not be read.");
      return 2;
    }
  }
  return mux(expanded);
}
