#pragma once
// The program's version data: company and product name, versions and legal texts. The build embeds
// them in each program file (ostrel_embed_version_data() in about/CMakeLists.txt) as "Name=Value"
// lines between two marker lines, in the ELF section ".ostrel_version".

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ostrel::about {

struct TEXEVersionData {
  std::u16string CompanyName;
  std::u16string FileDescription;
  std::u16string FileVersion;
  std::u16string InternalName;
  std::u16string LegalCopyright;
  std::u16string LegalTrademarks;
  std::u16string OriginalFileName;
  std::u16string ProductName;
  std::u16string ProductVersion;
  std::u16string Comments;
  std::u16string PrivateBuild;
  std::u16string SpecialBuild;
};

// The version data of a program file could not be read. ErrorCode() is the system error behind it
// (errno); the message names the file and the reason.
class EVersionDataError : public std::runtime_error {
 public:
  EVersionDataError(const std::filesystem::path& path, int errorCode);
  int ErrorCode() const { return FErrorCode; }

 private:
  int FErrorCode;
};

// The name of the section that holds the data, and the marker lines around the block.
inline constexpr std::string_view kVersionDataSection = ".ostrel_version";
inline constexpr std::string_view kVersionDataBegin = "[ostrel version data]\n";
inline constexpr std::string_view kVersionDataEnd = "[end of ostrel version data]\n";

// Reads the version data embedded in the program file at `path`. Only the first block of the
// section counts; a field the block does not hold stays empty, and unknown names are skipped.
// Throws EVersionDataError with the open or read error of the file, ENOEXEC ("Exec format error")
// when it is not an ELF file, or ENODATA ("No data available") when it holds no version data.
TEXEVersionData ReadVersionData(const std::filesystem::path& path);

// The version data of the running program (/proc/self/exe).
TEXEVersionData ReadOwnVersionData();

// The block's "Name=Value" lines parsed into the record (the part of ReadVersionData() after the
// block has been found).
TEXEVersionData ParseVersionData(std::string_view block);

// What `--version` prints, in UTF-8: "<InternalName> <ProductVersion>" and the copyright line, each
// ending in a newline ("ostrel-cli 1.0.0\nCopyright (C) 2026 Brimlow\n"); the trademark line
// follows when the data holds one.
std::string VersionText(const TEXEVersionData& data);

// Answers `--version` for the program `programName`: VersionText of the running program on stdout
// and 0, or "programName: reason" on stderr and 1 when its version data cannot be read.
int PrintOwnVersion(const char* programName);

// "major.minor" of a dotted version text ("1.4.2.0" gives "1.4"); a missing or non-numeric part
// counts as 0.
std::u16string MajorMinorVersion(std::u16string_view fileVersion);

}  // namespace ostrel::about
