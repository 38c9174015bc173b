#include "app/core/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "app/core/file_failure.h"

namespace ostrel::core {

namespace {

// Writes the UTF-8 form of `code` at `out` and gives the position after it.
char* PutUtf8(char* out, char32_t code) {
  if (code < 0x80) {
    *out++ = static_cast<char>(code);
  } else if (code < 0x800) {
    *out++ = static_cast<char>(0xC0 | (code >> 6));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (code >> 12));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (code >> 18));
    *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

int WriteAndClose(int handle, std::string_view bytes) {
  const int error = WriteAll(handle, bytes);
  const int closeError = ::close(handle) == 0 ? 0 : errno;
  return error != 0 ? error : closeError;
}

}  // namespace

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

std::string TextFileBytes(std::u16string_view text) {
  // Every 16-bit unit gives at most 3 bytes (a pair of them 4; a lone LF 2), plus a final CR LF.
  std::string bytes(text.size() * 3 + 2, '\0');
  char* out = bytes.data();
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
#if defined(__SSE2__)
    // Runs of printable ASCII, the bulk of most texts, eight units at a time.
    while (i + 8 <= size) {
      const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
      // Unsigned "unit - 0x20 < 0x60" as a signed comparison after flipping the top bit.
      const __m128i shifted = _mm_xor_si128(_mm_sub_epi16(units, _mm_set1_epi16(0x20)), _mm_set1_epi16(-0x8000));
      const __m128i printable = _mm_cmplt_epi16(shifted, _mm_set1_epi16(static_cast<short>(-0x8000 + 0x60)));
      if (_mm_movemask_epi8(printable) != 0xFFFF) break;
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(units, units));
      out += 8;
      i += 8;
    }
    if (i >= size) break;
#endif
    const char16_t c = text[i];
    if (c >= 0x20 && c < 0x80) {
      *out++ = static_cast<char>(c);
    } else if (c == u'\r' || c == u'\n') {
      *out++ = '\r';
      *out++ = '\n';
      if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < size && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      out = PutUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      out = PutUtf8(out, 0xFFFD);
    } else {
      out = PutUtf8(out, c);
    }
  }
  if (!text.empty() && text.back() != u'\r' && text.back() != u'\n') {
    *out++ = '\r';
    *out++ = '\n';
  }
  bytes.resize(static_cast<std::size_t>(out - bytes.data()));
  return bytes;
}

void WriteTextFile(const std::filesystem::path& file, std::u16string_view text) {
  const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) throw EFileFailure(WriteFailure({}, file, std::strerror(errno)));
  const int error = WriteAndClose(handle, TextFileBytes(text));
  if (error != 0) throw EFileFailure(WriteFailure({}, file, std::strerror(error)));
}

void WriteHtmlSourceFile(const std::filesystem::path& file, std::u16string_view text) {
  // O_NONBLOCK: a named pipe at the name fails the open instead of waiting for a reader.
  const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (handle < 0) {
    const int error = errno;
    throw EFileFailure(WriteFailure({}, file, error == ELOOP ? "the name is a symbolic link" : std::strerror(error)));
  }
  const auto fail = [&](const char* reason) {
    ::close(handle);
    throw EFileFailure(WriteFailure({}, file, reason));
  };
  struct stat info {};
  if (::fstat(handle, &info) != 0) fail(std::strerror(errno));
  if (!S_ISREG(info.st_mode)) fail("it is not a regular file");
  if (info.st_uid != ::geteuid()) fail("it belongs to another user");
  // A file left by an older version may be readable by others; fchmod on the open file, never by name.
  if ((info.st_mode & 07777) != 0600 && ::fchmod(handle, 0600) != 0) fail(std::strerror(errno));
  if (::ftruncate(handle, 0) != 0) fail(std::strerror(errno));
  const int error = WriteAndClose(handle, "\xEF\xBB\xBF" + TextFileBytes(text));
  if (error != 0) throw EFileFailure(WriteFailure({}, file, std::strerror(error)));
}

void WriteBinaryFile(const std::filesystem::path& file, std::string_view bytes) {
  const int handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (handle < 0) throw EFileFailure(WriteFailure({}, file, std::strerror(errno)));
  const int error = WriteAndClose(handle, bytes);
  if (error != 0) throw EFileFailure(WriteFailure({}, file, std::strerror(error)));
}

int WriteNewFile(const std::filesystem::path& file, std::string_view bytes) {
  int handle = -1;
  const int error = CreateNewFile(file, handle);
  return error != 0 ? error : FillNewFile(file, handle, bytes);
}

int CreateNewFile(const std::filesystem::path& file, int& handle) {
  handle = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  return handle < 0 ? errno : 0;
}

int FillNewFile(const std::filesystem::path& file, int handle, std::string_view bytes) {
  const int error = WriteAndClose(handle, bytes);
  if (error != 0) ::unlink(file.c_str());
  return error;
}

}  // namespace ostrel::core
