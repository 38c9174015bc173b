/*
 * Locates the language files and reads them, without keeping any state. The program's folder leads
 * to the languages folder, whose files ListLanguageFiles lists; ReadTextLines supplies the lines
 * in which LanguageFileForId looks up an identifier. What cannot be found or listed gives an empty
 * result, while a file that cannot be read throws.
 */
#include "lang/language_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "about/program_files.h"
#include "mail/model/text_functions.h"

namespace ostrel::lang {

using ostrel::mail::EndsText;
using ostrel::mail::FromUtf8;
using ostrel::mail::IntToText;
using ostrel::mail::TrimView;

std::filesystem::path ExecutableFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return program.parent_path();
}

std::filesystem::path LanguagesFolderOf(const std::filesystem::path& programFolder) {
  return about::FindProgramFile(programFolder, "Languages");
}

TMailStringList ListLanguageFiles(const std::filesystem::path& folder) {
  std::vector<std::u16string> names;
  std::error_code error;
  // The error-code forms keep a listing that fails midway from throwing: the loop ends and the
  // names found so far are returned.
  for (auto it = std::filesystem::directory_iterator(folder, error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::u16string name = FromUtf8(it->path().filename().string());
    if (!EndsText(u"lang.txt", name)) continue;
    // Kept apart from `error`, which would end the loop. An entry whose type cannot be read counts
    // as no folder and stays in the list.
    std::error_code typeError;
    if (it->is_directory(typeError)) continue;
    names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  TMailStringList list;
  for (auto& name : names) list.Add(std::move(name));
  return list;
}

TMailStringList ReadTextLines(const std::filesystem::path& path) {
  const auto fail = [&path](int error) {
    throw ELanguageFileError("Cannot read file \"" + path.string() + "\": " + std::strerror(error));
  };
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) fail(errno);
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t count = ::read(handle, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      // Saved first, because close() may overwrite errno; `fail` throws, so the handle must be
      // closed before it.
      const int error = errno;
      ::close(handle);
      fail(error);
    }
    if (count == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(handle);

  std::string_view text = bytes;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  TMailStringList lines;
  lines.SetText(FromUtf8(text));
  return lines;
}

std::u16string LanguageFileForId(const TMailStringList& mappingLines, std::uint16_t languageId) {
  const std::u16string wanted = IntToText(languageId);
  for (const std::u16string& line : mappingLines) {
    const std::size_t comma = line.find(u',');
    if (comma == std::u16string::npos) continue;
    // For 1031 the line "1031, German.lang.txt" gives "German.lang.txt". The first match ends the
    // search, even when nothing follows its comma.
    if (TrimView(std::u16string_view(line).substr(0, comma)) == wanted)
      return std::u16string(TrimView(std::u16string_view(line).substr(comma + 1)));
  }
  return {};
}

std::u16string LanguageNameOf(std::u16string_view fileName) {
  // "Mylang.txt" passes ListLanguageFiles but has no ".lang.txt", so its name is empty.
  const std::size_t suffix = fileName.find(u".lang.txt");
  if (suffix == std::u16string_view::npos) return {};
  return std::u16string(fileName.substr(0, suffix));
}

bool IsBareFileName(std::u16string_view fileName) {
  // The length 2 is needed: without it the set of characters would end before the NUL.
  return !fileName.empty() && fileName != u"." && fileName != u".." &&
         fileName.find_first_of(std::u16string_view(u"/\0", 2)) == std::u16string_view::npos;
}

}  // namespace ostrel::lang
