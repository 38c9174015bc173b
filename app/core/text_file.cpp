#include "app/core/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/core/file_failure.h"

namespace ostrel::core {

namespace {

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Writes all of `bytes` to an open handle; 0 or errno.
int WriteAll(int handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(handle, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

int WriteAndClose(int handle, std::string_view bytes) {
  const int error = WriteAll(handle, bytes);
  const int closeError = ::close(handle) == 0 ? 0 : errno;
  return error != 0 ? error : closeError;
}

}  // namespace

std::string TextFileBytes(std::u16string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 8 + 2);
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const char16_t c = text[i];
    if (c == u'\r' || c == u'\n') {
      bytes += "\r\n";
      if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
    } else if (c < 0x80) {
      bytes += static_cast<char>(c);
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      AppendUtf8(bytes, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(bytes, 0xFFFD);
    } else {
      AppendUtf8(bytes, c);
    }
  }
  if (!text.empty() && text.back() != u'\r' && text.back() != u'\n') bytes += "\r\n";
  return bytes;
}

void WriteTextFile(const std::filesystem::path& file, std::u16string_view text) {
  const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) throw EFileFailure(WriteFailure({}, file, std::strerror(errno)));
  const int error = WriteAndClose(handle, TextFileBytes(text));
  if (error != 0) throw EFileFailure(WriteFailure({}, file, std::strerror(error)));
}

int WriteNewFile(const std::filesystem::path& file, std::string_view bytes) {
  const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (handle < 0) return errno;
  const int error = WriteAndClose(handle, bytes);
  if (error != 0) ::unlink(file.c_str());
  return error;
}

}  // namespace ostrel::core
