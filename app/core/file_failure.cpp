/*
 * Builds the failure record of one file from a reader's error or a write reason, then lets
 * ReportFailure hand it to the handler or throw it.
 */
#include "app/core/file_failure.h"

#include <utility>

namespace ostrel::core {

// The base class is built first, so failure.text is copied before the record is moved from.
EFileFailure::EFileFailure(TFileFailure failure) : std::runtime_error(failure.text), FFailure(std::move(failure)) {}

TFileFailure ReadFailure(const std::filesystem::path& messageFile, const std::exception& error) {
  const std::string reason = error.what();
  const std::string& name = messageFile.native();
  TFileFailure failure{messageFile, {}, {}};
  // An empty name would be found in every reason, hence the test before the search.
  failure.text = (!name.empty() && reason.find(name) != std::string::npos) ? reason : name + ": " + reason;
  return failure;
}

TFileFailure WriteFailure(const std::filesystem::path& messageFile, const std::filesystem::path& targetFile,
                          const std::string& reason) {
  return TFileFailure{messageFile, targetFile, "Cannot write " + targetFile.native() + ": " + reason};
}

bool ReportFailure(const TFailureHandler& handler, const TFileFailure& failure) {
  if (!handler) throw EFileFailure(failure);
  return handler(failure);
}

}  // namespace ostrel::core
