#pragma once
// The form of the exported text files: the text split into lines at CR LF, CR or LF, every line
// followed by CR LF, in UTF-8 without a byte-order mark. An empty text gives an empty file.

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrel::core {

// The bytes of that form. A text that does not end with a line break gets one; unpaired surrogates
// become U+FFFD.
std::string TextFileBytes(std::u16string_view text);

// Writes `text` in that form to `file`, creating it or replacing its content. Raises EFileFailure
// naming the file and the reason.
void WriteTextFile(const std::filesystem::path& file, std::u16string_view text);

// Writes "temp.html", the HTML source of the message on view, which stays in the data folder: the
// UTF-8 byte-order mark, then `text` in that form. The file is readable by its owner only (mode
// 0600, also when it existed with another mode); a symbolic link, a file of another user or
// anything but a regular file at that name is refused, never followed. Raises EFileFailure naming
// the file and the reason.
void WriteHtmlSourceFile(const std::filesystem::path& file, std::u16string_view text);

// Writes `bytes` as they are to `file`, creating it or replacing its content. Raises EFileFailure
// naming the file and the reason.
void WriteBinaryFile(const std::filesystem::path& file, std::string_view bytes);

// Creates `file` as a new file with `bytes`. Gives 0, EEXIST when an entry of that name exists
// (nothing changed), or another errno value (a file it created is removed again).
int WriteNewFile(const std::filesystem::path& file, std::string_view bytes);

// Writes all of `bytes` through an open handle; 0 or errno.
int WriteAll(int handle, std::string_view bytes);

// WriteNewFile in two steps, for a batch that decides names in list order and writes in parallel:
// CreateNewFile creates the empty file exclusively and gives its open handle (0, EEXIST or another
// errno value); FillNewFile writes `bytes` through the handle and closes it (0 or errno; the file is
// removed again on failure).
int CreateNewFile(const std::filesystem::path& file, int& handle);
int FillNewFile(const std::filesystem::path& file, int handle, std::string_view bytes);

}  // namespace ostrel::core
