#include "app/core/file_scan.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <system_error>

#include "app/core/converted_message.h"
#include "formats/outlook/msg_reader.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

constexpr std::u16string_view kSupportedExtensions[] = {u".eml", u".msg", u".mbs", u".hotmail"};
constexpr std::u16string_view kArchiveExtensions[] = {u".mbox", u".mbx", u".pst", u".ost"};

// Made once: building a locale reads the locale files, far too slow for every row of a list.
const std::locale& UserLocale() {
  static const std::locale locale = [] {
    try {
      return std::locale("");
    } catch (const std::runtime_error&) {
      // An unknown LANG/LC_ALL value: the digits then stay ungrouped.
      return std::locale::classic();
    }
  }();
  return locale;
}

// Groups `digits` from the right as `grouping` says (the std::numpunct rule: each char is a group
// size, the last one repeats, a size of 0 or CHAR_MAX ends grouping).
std::u16string GroupDigits(const std::u16string& digits, const std::string& grouping, char16_t separator) {
  if (grouping.empty() || separator == 0) return digits;
  std::u16string out;
  std::size_t remaining = digits.size();
  std::size_t groupIndex = 0;
  std::vector<std::u16string> groups;
  while (remaining > 0) {
    const char size = grouping[std::min(groupIndex, grouping.size() - 1)];
    if (size <= 0 || size == CHAR_MAX || static_cast<std::size_t>(size) >= remaining) {
      groups.push_back(digits.substr(0, remaining));
      break;
    }
    remaining -= static_cast<std::size_t>(size);
    groups.push_back(digits.substr(remaining, static_cast<std::size_t>(size)));
    ++groupIndex;
  }
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
    if (!out.empty()) out += separator;
    out += *it;
  }
  return out;
}

// Whether a folder scan takes the entry: a supported extension, or the content of an Outlook item
// or a TNEF stream whatever the name. Only regular files are opened to look (MessageFileKind reads
// nothing from a FIFO or a device).
bool TakenByScan(const std::filesystem::directory_entry& entry) {
  if (IsSupportedFile(mail::FromUtf8(entry.path().filename().string()))) return true;
  switch (MessageFileKind(entry.path())) {
    case TMessageFileKind::Tnef:
      return true;
    case TMessageFileKind::Outlook:
      return formats::IsOutlookItemFile(entry.path().string());
    case TMessageFileKind::Internet:
      return false;
  }
  return false;
}

bool HasExtension(std::u16string_view name, const std::u16string_view* extensions, std::size_t count) {
  const std::size_t slash = name.find_last_of(u'/');
  const std::size_t dot = name.find_last_of(u'.');
  if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash)) return false;
  const std::u16string extension = mail::LowerCase(name.substr(dot));
  for (std::size_t i = 0; i < count; ++i)
    if (extension == extensions[i]) return true;
  return false;
}

}  // namespace

bool IsSupportedFile(std::u16string_view name) {
  return HasExtension(name, kSupportedExtensions, std::size(kSupportedExtensions));
}

bool IsArchiveFileName(std::u16string_view name) {
  return HasExtension(name, kArchiveExtensions, std::size(kArchiveExtensions));
}

void ScanFolder(const std::filesystem::path& folder, std::vector<std::filesystem::path>& scanList) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code statusError;
    const bool isLink = entry.is_symlink(statusError);
    const bool isFolder = entry.is_directory(statusError);
    if (isFolder) {
      if (!isLink) ScanFolder(entry.path(), scanList);
      continue;
    }
    if (TakenByScan(entry)) scanList.push_back(entry.path());
  }
}

bool ScanFolderInNameOrder(const std::filesystem::path& folder,
                           const std::function<bool(const std::filesystem::path&)>& onFile) {
  std::vector<std::filesystem::directory_entry> entries;
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) entries.push_back(*it);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    return a.path().filename().native() < b.path().filename().native();
  });
  for (const auto& entry : entries) {
    std::error_code statusError;
    const bool isLink = entry.is_symlink(statusError);
    const bool isFolder = entry.is_directory(statusError);
    if (isFolder) {
      if (!isLink && !ScanFolderInNameOrder(entry.path(), onFile)) return false;
      continue;
    }
    if ((TakenByScan(entry) || IsArchiveFileName(mail::FromUtf8(entry.path().filename().string()))) &&
        !onFile(entry.path()))
      return false;
  }
  return true;
}

std::int64_t FileSizeOf(const std::filesystem::path& path) {
  // One stat for both answers: batches ask this for every message.
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) return 0;
  return static_cast<std::int64_t>(info.st_size);
}

std::u16string FormatFileSize(std::int64_t size) { return FormatFileSize(size, UserLocale()); }

std::u16string FormatFileSize(std::int64_t size, const std::locale& locale) {
  const bool negative = size < 0;
  // Magnitude without overflow for the smallest int64 value.
  const std::uint64_t magnitude = negative ? std::uint64_t(-(size + 1)) + 1 : std::uint64_t(size);
  const std::u16string digits = mail::u16(std::to_string(magnitude));
  const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
  const std::u16string grouped = GroupDigits(digits, punct.grouping(), static_cast<char16_t>(punct.thousands_sep()));
  return negative ? u"-" + grouped : grouped;
}

std::u16string FormatHumanSize(std::int64_t size) { return FormatHumanSize(size, UserLocale()); }

std::u16string FormatHumanSize(std::int64_t size, const std::locale& locale) {
  if (size < 0) return u"-1";
  if (size < 1024) return mail::u16(std::to_string(size)) + (size == 1 ? u" byte" : u" bytes");
  constexpr const char16_t* kUnits[] = {u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
  double value = double(size) / 1024.0;
  std::size_t unit = 0;
  // A value that would round to "1024 KB" moves on to the next unit.
  while (value >= 1023.5 && unit + 1 < std::size(kUnits)) {
    value /= 1024.0;
    ++unit;
  }
  // Tenths, rounded half up; from 100 of a unit whole numbers.
  std::u16string text;
  if (value < 99.95) {
    const auto tenths = static_cast<std::int64_t>(value * 10.0 + 0.5);
    const auto& punct = std::use_facet<std::numpunct<wchar_t>>(locale);
    text = mail::u16(std::to_string(tenths / 10)) + static_cast<char16_t>(punct.decimal_point()) +
           mail::u16(std::to_string(tenths % 10));
  } else {
    text = mail::u16(std::to_string(static_cast<std::int64_t>(value + 0.5)));
  }
  return text + u' ' + kUnits[unit];
}

}  // namespace ostrel::core
