#pragma once
// A failure of one file in a batch (export or search): which message, which output file, and a
// text for a person that names the file and the reason.

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace ostrel::core {

struct TFileFailure {
  std::filesystem::path messageFile;
  // The output file that could not be written; empty when the message itself could not be read.
  std::filesystem::path targetFile;
  // UTF-8, names the file and the reason, for example
  // "Cannot write /out/a.html: Permission denied".
  std::string text;
};

// Called for each failure of a batch. Returning true goes on with the next file; false ends the run.
using TFailureHandler = std::function<bool(const TFileFailure&)>;

// Raised by the batch functions for a failure when no handler is given, and by the single-file
// functions; what() is the failure's text.
class EFileFailure : public std::runtime_error {
 public:
  explicit EFileFailure(TFileFailure failure);
  const TFileFailure& Failure() const { return FFailure; }

 private:
  TFileFailure FFailure;
};

// The failure of reading `messageFile`, from the error the reader raised. The reader's own text is
// kept; the path is put in front when that text does not name the file already.
TFileFailure ReadFailure(const std::filesystem::path& messageFile, const std::exception& error);

// The failure of writing `targetFile`: "Cannot write <target>: <reason>".
TFileFailure WriteFailure(const std::filesystem::path& messageFile, const std::filesystem::path& targetFile,
                          const std::string& reason);

// Hands a failure to the handler, or raises it when there is none. Returns whether to go on.
bool ReportFailure(const TFailureHandler& handler, const TFileFailure& failure);

}  // namespace ostrel::core
