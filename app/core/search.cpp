#include "app/core/search.h"

#include <exception>

#include "app/core/message_texts.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

bool OriginalContains(std::u16string_view original, std::u16string_view searchText) {
  const std::u16string_view needle = mail::TrimView(searchText);
  // The needle starts and ends with characters above 32, so it occurs in the trimmed original
  // exactly when it occurs in the whole one.
  return !needle.empty() && original.find(needle) != std::u16string_view::npos;
}

std::u16string SearchReport(std::size_t hitCount) {
  if (hitCount == 0) return u"Not found!";
  if (hitCount == 1) return u"Found in 1 file!";
  return u"Found in " + mail::IntToText(static_cast<long long>(hitCount)) + u" files!";
}

TSearchResult SearchFiles(const std::vector<std::filesystem::path>& messageFiles, std::u16string_view searchText,
                          const TSearchOptions& options) {
  TSearchResult result;
  const std::u16string_view needle = mail::TrimView(searchText);
  for (std::size_t i = 0; i < messageFiles.size(); ++i) {
    if (options.onMessage) options.onMessage(i, messageFiles[i]);
    std::u16string original;
    try {
      original = ReadEMLFileOriginal(messageFiles[i]);
    } catch (const std::exception& error) {
      const TFileFailure failure = ReadFailure(messageFiles[i], error);
      const bool goOn = ReportFailure(options.onFailure, failure);
      result.failures.push_back(failure);
      if (!goOn) {
        result.done = i;
        result.completed = false;
        return result;
      }
      continue;
    }
    if (OriginalContains(original, needle)) result.hits.push_back(i);
  }
  result.done = messageFiles.size();
  result.report = SearchReport(result.hits.size());
  return result;
}

}  // namespace ostrel::core
