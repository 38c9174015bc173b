#include "app/core/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

namespace ostrel::core {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (text.size() - i < length) return false;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < low || second > high) return false;
    for (std::size_t k = 2; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += length;
  }
  return true;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

[[noreturn]] void RaiseSettingsError(const std::string& action, const std::filesystem::path& path, int error) {
  throw ESettingsError("Cannot " + action + " file \"" + path.string() + "\": " + std::strerror(error));
}

// Reads the whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, int& error) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    error = errno;
    return false;
  }
  content.clear();
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(handle, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      error = errno;
      ::close(handle);
      return false;
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(handle);
  return true;
}

bool WriteAll(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(handle, bytes.data(), bytes.size());
    if (count < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

}  // namespace

TSettingsStore::TSettingsStore(std::filesystem::path file) : FPath(std::move(file)) {
  if (Load()) return;
  // An unreadable or corrupt file would fail every start: drop it and begin afresh.
  std::error_code ignored;
  std::filesystem::remove(FPath, ignored);
  if (!Load()) {
    int error = 0;
    std::string unused;
    if (!ReadWholeFile(FPath, unused, error)) RaiseSettingsError("open", FPath, error);
    RaiseSettingsError("open", FPath, EILSEQ);
  }
}

bool TSettingsStore::Load() {
  FSections.clear();
  FSections.push_back(TSection{});
  std::string content;
  int error = 0;
  if (!ReadWholeFile(FPath, content, error)) return error == ENOENT;
  std::string_view text = content;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  if (!IsValidUtf8(text)) return false;

  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    start = end + 1;
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++start;
    if (line.empty()) continue;

    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      FSections.push_back(TSection{std::string(TrimBlanks(line.substr(1, line.size() - 2))), {}});
      continue;
    }
    TSection& section = FSections.back();
    const std::size_t equals = line.find('=');
    const bool isComment = line.front() == ';' || line.front() == '#';
    const bool inSection = FSections.size() > 1;
    if (inSection && !isComment && equals != std::string_view::npos && equals > 0) {
      section.Lines.push_back(TLine{true, std::string(TrimBlanks(line.substr(0, equals))),
                                    std::string(TrimBlanks(line.substr(equals + 1)))});
    } else {
      section.Lines.push_back(TLine{false, std::string(line), {}});
    }
  }
  return true;
}

const TSettingsStore::TLine* TSettingsStore::FindEntry(std::string_view section, std::string_view key) const {
  for (std::size_t s = 1; s < FSections.size(); ++s) {
    if (!SameName(FSections[s].Name, section)) continue;
    for (const TLine& line : FSections[s].Lines)
      if (line.IsEntry && SameName(line.Key, key)) return &line;
  }
  return nullptr;
}

TSettingsStore::TLine* TSettingsStore::FindEntry(std::string_view section, std::string_view key) {
  return const_cast<TLine*>(std::as_const(*this).FindEntry(section, key));
}

std::string TSettingsStore::Value(std::string_view section, std::string_view key, std::string_view fallback) const {
  const TLine* entry = FindEntry(section, key);
  return entry != nullptr ? entry->Value : std::string(fallback);
}

void TSettingsStore::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  if (section.empty() || HasLineBreak(section) || section.find(']') != std::string_view::npos ||
      TrimBlanks(section) != section || !IsValidUtf8(section))
    throw std::invalid_argument("invalid settings section name \"" + std::string(section) + "\"");
  if (key.empty() || HasLineBreak(key) || key.find('=') != std::string_view::npos || TrimBlanks(key) != key ||
      key.front() == '[' || key.front() == ';' || key.front() == '#' || !IsValidUtf8(key))
    throw std::invalid_argument("invalid settings key \"" + std::string(key) + "\"");
  if (HasLineBreak(value) || !IsValidUtf8(value))
    throw std::invalid_argument("settings value of \"" + std::string(key) + "\" holds a line break or invalid UTF-8");

  if (TLine* entry = FindEntry(section, key)) {
    entry->Value = std::string(value);
    return;
  }
  for (std::size_t s = 1; s < FSections.size(); ++s) {
    if (SameName(FSections[s].Name, section)) {
      FSections[s].Lines.push_back(TLine{true, std::string(key), std::string(value)});
      return;
    }
  }
  FSections.push_back(TSection{std::string(section), {TLine{true, std::string(key), std::string(value)}}});
}

std::string TSettingsStore::Serialise() const {
  std::string out;
  for (std::size_t s = 0; s < FSections.size(); ++s) {
    const TSection& section = FSections[s];
    if (s > 0) {
      if (!out.empty()) out += '\n';
      out += '[' + section.Name + "]\n";
    }
    for (const TLine& line : section.Lines) {
      out += line.Key;
      if (line.IsEntry) out += '=' + line.Value;
      out += '\n';
    }
  }
  return out;
}

void TSettingsStore::Save() {
  const std::string content = Serialise();
  std::string temporary = FPath.string() + ".XXXXXX";
  const int handle = ::mkstemp(temporary.data());
  if (handle < 0) RaiseSettingsError("create", FPath, errno);

  // Keep the permissions of the file being replaced; a new file is readable by everyone, like any
  // other file the program writes.
  struct stat existing {};
  const mode_t mode = ::stat(FPath.c_str(), &existing) == 0 ? (existing.st_mode & 0777) : 0644;
  const bool written = WriteAll(handle, content) && ::fchmod(handle, mode) == 0 && ::fsync(handle) == 0;
  const int writeError = errno;
  const bool closed = ::close(handle) == 0;
  if (!written || !closed) {
    const int error = written ? errno : writeError;
    ::unlink(temporary.c_str());
    RaiseSettingsError("write", FPath, error);
  }
  if (::rename(temporary.c_str(), FPath.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    RaiseSettingsError("write", FPath, error);
  }
}

std::string LanguageFile(const TSettingsStore& settings) { return settings.Value("Language", "File"); }

void SetLanguageFile(TSettingsStore& settings, std::string fileName) {
  settings.SetValue("Language", "File", fileName);
  settings.Save();
}

}  // namespace ostrel::core
