/*
 * Gets the version record out of a program file and turns it into text. ReadVersionData() and
 * ReadOwnVersionData() both go through ReadVersionDataFrom(), which fetches the section, cuts out
 * the block between the markers and hands it to ParseVersionData(). Failures on that path become
 * an EVersionDataError, which PrintOwnVersion() turns into a message and exit code 1.
 */
#include "about/version_data.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <system_error>

#include "about/elf_section.h"
#include "mail/model/text_functions.h"

namespace ostrel::about {

using ostrel::mail::FromUtf8;

namespace {

// A version block is a few hundred bytes; anything beyond this is not read.
constexpr std::size_t kMaxSectionRead = 64 * 1024;

std::string ErrorMessage(const std::filesystem::path& path, int errorCode) {
  return "Cannot read the version information of \"" + path.string() + "\": " + std::strerror(errorCode) +
         " (system error " + std::to_string(errorCode) + ")";
}

// Two paths, because the one that can be opened may say little to a user: the file is read through
// openPath, while errors name shownPath.
TEXEVersionData ReadVersionDataFrom(const std::filesystem::path& openPath, const std::filesystem::path& shownPath) {
  std::string section;
  if (const int error = ReadElfSection(openPath, kVersionDataSection, kMaxSectionRead, section))
    throw EVersionDataError(shownPath, error);
  const std::size_t begin = section.find(kVersionDataBegin);
  if (begin == std::string::npos) throw EVersionDataError(shownPath, ENODATA);
  const std::size_t start = begin + kVersionDataBegin.size();
  // Searching from `start` ignores an end marker that stands before the block. A block cut off by
  // kMaxSectionRead has no end marker and is reported as ENODATA, not parsed in part.
  const std::size_t end = section.find(kVersionDataEnd, start);
  if (end == std::string::npos) throw EVersionDataError(shownPath, ENODATA);
  return ParseVersionData(std::string_view(section).substr(start, end - start));
}

// Matches the name exactly, including case. The pointer leads into `data`, so it is valid only as
// long as that record; null means the name is unknown.
std::u16string* FieldNamed(TEXEVersionData& data, std::string_view name) {
  struct TField {
    std::string_view Name;
    std::u16string TEXEVersionData::*Member;
  };
  static constexpr TField kFields[] = {
      {"CompanyName", &TEXEVersionData::CompanyName},       {"FileDescription", &TEXEVersionData::FileDescription},
      {"FileVersion", &TEXEVersionData::FileVersion},       {"InternalName", &TEXEVersionData::InternalName},
      {"LegalCopyright", &TEXEVersionData::LegalCopyright}, {"LegalTrademarks", &TEXEVersionData::LegalTrademarks},
      {"OriginalFileName", &TEXEVersionData::OriginalFileName}, {"ProductName", &TEXEVersionData::ProductName},
      {"ProductVersion", &TEXEVersionData::ProductVersion}, {"Comments", &TEXEVersionData::Comments},
      {"PrivateBuild", &TEXEVersionData::PrivateBuild},     {"SpecialBuild", &TEXEVersionData::SpecialBuild},
  };
  for (const TField& field : kFields)
    if (field.Name == name) return &(data.*field.Member);
  return nullptr;
}

}  // namespace

EVersionDataError::EVersionDataError(const std::filesystem::path& path, int errorCode)
    : std::runtime_error(ErrorMessage(path, errorCode)), FErrorCode(errorCode) {}

TEXEVersionData ParseVersionData(std::string_view block) {
  TEXEVersionData data;
  while (!block.empty()) {
    std::size_t end = block.find('\n');
    if (end == std::string_view::npos) end = block.size();
    const std::string_view line = block.substr(0, end);
    // Steps over the newline too, except on a last line without one, where end + 1 would pass the
    // end of the block.
    block.remove_prefix(end < block.size() ? end + 1 : end);
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    // Splits at the first '=', so "Comments=a=b" stores "a=b". When a name occurs twice, the later
    // line wins.
    if (std::u16string* field = FieldNamed(data, line.substr(0, equals)))
      *field = FromUtf8(line.substr(equals + 1));
  }
  return data;
}

TEXEVersionData ReadVersionData(const std::filesystem::path& path) { return ReadVersionDataFrom(path, path); }

TEXEVersionData ReadOwnVersionData() {
  // The link opens the running file itself even when its name has been replaced since the start.
  const std::filesystem::path self = "/proc/self/exe";
  std::error_code error;
  // The link's target serves only for messages, so failing to resolve it is no error and the
  // link's own path is shown instead.
  std::filesystem::path shown = std::filesystem::read_symlink(self, error);
  if (error) shown = self;
  return ReadVersionDataFrom(self, shown);
}

std::string VersionText(const TEXEVersionData& data) {
  using ostrel::mail::ToUtf8;
  std::string text = ToUtf8(data.InternalName) + " " + ToUtf8(data.ProductVersion) + "\n";
  if (!data.LegalCopyright.empty()) text += ToUtf8(data.LegalCopyright) + "\n";
  if (!data.LegalTrademarks.empty()) text += ToUtf8(data.LegalTrademarks) + "\n";
  return text;
}

int PrintOwnVersion(const char* programName) {
  try {
    // The whole text is built before anything is written, so a read failure leaves stdout empty.
    std::fputs(VersionText(ReadOwnVersionData()).c_str(), stdout);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", programName, error.what());
    return 1;
  }
  return 0;
}

std::u16string MajorMinorVersion(std::u16string_view fileVersion) {
  long long parts[2] = {0, 0};
  for (long long& part : parts) {
    const std::size_t dot = fileVersion.find(u'.');
    part = ostrel::mail::StrToIntDef(fileVersion.substr(0, dot), 0);
    fileVersion = dot == std::u16string_view::npos ? std::u16string_view() : fileVersion.substr(dot + 1);
  }
  return ostrel::mail::IntToText(parts[0]) + u'.' + ostrel::mail::IntToText(parts[1]);
}

}  // namespace ostrel::about
