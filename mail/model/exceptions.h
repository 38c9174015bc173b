#pragma once
// The reader's error types. Every error the reader raises derives from EMailException and carries
// a fixed message text (UTF-8 in what()).

#include <stdexcept>
#include <string>

namespace ostrel::mail {

class EMailException : public std::runtime_error {
 public:
  explicit EMailException(const std::string& message) : std::runtime_error(message) {}
};

class EMailMessageException : public EMailException {
 public:
  using EMailException::EMailException;
};

class EMailMessageCannotLoad : public EMailMessageException {
 public:
  using EMailMessageException::EMailMessageException;
};

class EMailCanNotCreateMessagePart : public EMailMessageException {
 public:
  using EMailMessageException::EMailMessageException;
};

// The line source found no more line terminators after its end marker.
class EMailConnClosedGracefully : public EMailException {
 public:
  EMailConnClosedGracefully() : EMailException("Connection Closed Gracefully.") {}
};

// A file could not be opened, created, read or written. The message names the file and the
// operating system's reason.
class EMailFileError : public EMailException {
 public:
  using EMailException::EMailException;
};

// Builds an EMailFileError for `path` from the current errno.
[[noreturn]] void RaiseFileError(const std::string& action, const std::string& path);

}  // namespace ostrel::mail
