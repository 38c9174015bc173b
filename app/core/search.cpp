#include "app/core/search.h"

#include <algorithm>
#include <exception>
#include <locale>
#include <optional>
#include <stdexcept>

#include "app/core/message_texts.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

bool OriginalContains(std::u16string_view original, std::u16string_view searchText) {
  const std::u16string_view needle = mail::TrimView(searchText);
  // The needle starts and ends with characters above 32, so it occurs in the trimmed original
  // exactly when it occurs in the whole one.
  return !needle.empty() && original.find(needle) != std::u16string_view::npos;
}

namespace {

// The character classes of Unicode, whatever the process's own locale is.
const std::ctype<wchar_t>& UnicodeCtype() {
  static const std::locale locale = [] {
    for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
      try {
        return std::locale(name);
      } catch (const std::runtime_error&) {
      }
    }
    return std::locale::classic();
  }();
  return std::use_facet<std::ctype<wchar_t>>(locale);
}

}  // namespace

std::u16string FoldCase(std::u16string_view text) {
  const auto& ctype = UnicodeCtype();
  std::u16string folded(text);
  for (std::size_t i = 0; i < folded.size(); ++i) {
    const char16_t c = folded[i];
    if (c < 0x80) {
      if (c >= u'A' && c <= u'Z') folded[i] = char16_t(c + 32);
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < folded.size() && folded[i + 1] >= 0xDC00 && folded[i + 1] <= 0xDFFF) {
      const char32_t code = 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(folded[i + 1]) - 0xDC00);
      const auto lower = char32_t(ctype.tolower(wchar_t(code)));
      if (lower >= 0x10000 && lower <= 0x10FFFF) {
        folded[i] = char16_t(0xD800 + ((lower - 0x10000) >> 10));
        folded[i + 1] = char16_t(0xDC00 + ((lower - 0x10000) & 0x3FF));
      }
      ++i;
      continue;
    }
    const auto lower = char32_t(ctype.tolower(wchar_t(c)));
    // A lower case outside the plane would change the length: the character is kept as it is.
    if (lower < 0x10000 && (lower < 0xD800 || lower > 0xDFFF)) folded[i] = char16_t(lower);
  }
  return folded;
}

bool OriginalContains(std::u16string_view original, std::u16string_view searchText, bool matchCase) {
  if (matchCase) return OriginalContains(original, searchText);
  const std::u16string needle = FoldCase(mail::TrimView(searchText));
  return !needle.empty() && FoldCase(original).find(needle) != std::u16string::npos;
}

std::u16string SearchReport(std::size_t hitCount) {
  if (hitCount == 0) return u"Not found!";
  if (hitCount == 1) return u"Found in 1 file!";
  return u"Found in " + mail::IntToText(static_cast<long long>(hitCount)) + u" files!";
}

TSearchResult SearchFiles(const std::vector<std::filesystem::path>& messageFiles, std::u16string_view searchText,
                          const TSearchOptions& options) {
  return SearchMessages(MessageRefsOf(messageFiles), searchText, options);
}

TSearchResult SearchMessages(const std::vector<TMessageRef>& messages, std::u16string_view searchText,
                             const TSearchOptions& options) {
  struct TFileOutcome {
    bool found = false;
    std::optional<TFileFailure> failure;
  };
  TSearchResult result;
  const std::u16string_view needle = mail::TrimView(searchText);
  const bool oneJob = std::min<std::size_t>(options.workers.jobs == 0 ? AvailableCores() : options.workers.jobs,
                                            messages.size()) <= 1;
  const auto search = [&](std::size_t index, TOrderedTurn&) {
    // With one job everything runs on this thread: onMessage comes before the file is read.
    if (oneJob && options.onMessage) options.onMessage(index, messages[index].file);
    TFileOutcome outcome;
    try {
      // Search reads only texts and headers: attachment data is decoded and dropped.
      const auto message = LoadMessage(messages[index], TAttachmentKeeping::Discard);
      outcome.found = OriginalContains(MessageOriginalText(*message), needle, options.matchCase);
    } catch (const std::exception& error) {
      outcome.failure = ReadFailure(messages[index].file, error);
    }
    return outcome;
  };
  const auto deliver = [&](std::size_t index, TFileOutcome&& outcome) {
    if (!result.completed) return false;  // files finished after the search was ended
    if (!oneJob && options.onMessage) options.onMessage(index, messages[index].file);
    if (outcome.failure) {
      const bool goOn = ReportFailure(options.onFailure, *outcome.failure);
      result.failures.push_back(*outcome.failure);
      if (!goOn) {
        result.done = index;
        result.completed = false;
        return false;
      }
    } else if (outcome.found) {
      result.hits.push_back(index);
    }
    return true;
  };
  // A message's result is a flag: many may wait behind a large message without holding memory.
  TWorkerOptions workers = options.workers;
  if (workers.window == 0) workers.window = 32 * (workers.jobs == 0 ? AvailableCores() : workers.jobs);
  const TBatchRunStatus status = RunInOrderWithResults<TFileOutcome>(messages.size(), workers, search, deliver);
  if (!result.completed) return result;
  result.done = status.delivered;
  if (status.stopped) {
    result.completed = false;
    result.stopped = true;
    return result;
  }
  result.report = SearchReport(result.hits.size());
  return result;
}

}  // namespace ostrel::core
