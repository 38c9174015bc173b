#include "mail/headers/header_params.h"

#include "mail/model/text_functions.h"

namespace ostrel::mail {

std::u16string HeaderMainValue(std::u16string_view value) {
  return Trim(value.substr(0, value.find(u';')));
}

void SplitHeaderParams(std::u16string_view value, TMailHeaderParams& items, TMailHeaderQuotingType quoteType) {
  items.clear();
  const std::size_t firstSemicolon = value.find(u';');
  if (firstSemicolon == std::u16string_view::npos) return;
  // The rest is scanned forward with an index; nothing behind it is looked at again.
  std::u16string_view rest = value.substr(firstSemicolon + 1);
  const auto skipLeadingBlanks = [&rest] { rest = TrimLeftView(rest); };
  while (true) {
    // Empty parameters (";;", a stray ";" at the end) are skipped.
    do {
      skipLeadingBlanks();
      if (!rest.empty() && rest[0] == u';') rest.remove_prefix(1);
    } while (!rest.empty() && (rest[0] == u';' || rest[0] <= u' '));
    if (rest.empty()) break;

    std::u16string_view name;
    const std::size_t equals = rest.find_first_of(u"=;");
    if (equals == std::u16string_view::npos) {
      name = rest;
      rest = {};
    } else if (rest[equals] == u';') {
      // A parameter without a value ("x-unix-mode;") is dropped; the next one starts after its ";".
      rest = rest.substr(equals + 1);
      continue;
    } else {
      name = TrimView(rest.substr(0, equals));
      rest = rest.substr(equals + 1);
    }

    skipLeadingBlanks();
    const bool quoted = !rest.empty() && rest[0] == u'"';
    std::u16string paramValue;
    if (quoted) {
      std::size_t i = 1;
      bool closed = false;
      std::size_t segmentStart = 1;
      while (i < rest.size()) {
        const char16_t c = rest[i];
        if (c == u'\\' && i + 1 < rest.size()) {
          paramValue.append(rest.substr(segmentStart, i - segmentStart));
          paramValue += rest[i + 1];
          i += 2;
          segmentStart = i;
        } else if (c == u'"') {
          paramValue.append(rest.substr(segmentStart, i - segmentStart));
          closed = true;
          break;
        } else {
          ++i;
        }
      }
      std::size_t cutFrom = 1;
      if (closed) {
        cutFrom = i + 1;
      } else {
        paramValue.clear();
      }
      const std::size_t semicolon = rest.find(u';', cutFrom);
      rest = semicolon == std::u16string_view::npos ? std::u16string_view() : rest.substr(semicolon + 1);
    } else {
      std::size_t i = 0;
      // An "=" cannot start anything new before the next ";", so it stays in the value: mailers
      // write boundaries such as ----=_NextPart_000 without quotes.
      while (i < rest.size() && (rest[i] == u'=' || !IsHeaderDelimiter(rest[i], quoteType))) ++i;
      paramValue.assign(rest.substr(0, i));
      if (i < rest.size()) {
        rest = rest[i] == u';' ? rest.substr(i + 1) : rest.substr(i);
      } else {
        rest = {};
      }
    }

    if (!name.empty() && (quoted || !paramValue.empty()))
      items.push_back(TMailHeaderParam{std::u16string(name), std::move(paramValue), quoted});
  }
}

std::u16string HeaderParamValue(std::u16string_view value, std::u16string_view paramName,
                                TMailHeaderQuotingType quoteType) {
  TMailHeaderParams items;
  SplitHeaderParams(value, items, quoteType);
  for (const auto& item : items)
    if (SameText(item.Name, paramName)) return item.Value;
  return {};
}

std::u16string ReplaceHeaderParam(std::u16string_view value, std::u16string_view paramName,
                                  std::u16string_view newValue, TMailHeaderQuotingType quoteType,
                                  std::u16string* oldValue) {
  TMailHeaderParams items;
  SplitHeaderParams(value, items, quoteType);
  std::size_t found = items.size();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (SameText(items[i].Name, paramName)) {
      found = i;
      break;
    }
  }
  if (oldValue != nullptr) *oldValue = found < items.size() ? items[found].Value : std::u16string();

  const std::u16string_view trimmedNew = TrimView(newValue);
  if (!trimmedNew.empty()) {
    if (found < items.size()) {
      items[found].Value.assign(trimmedNew);
    } else {
      items.push_back(TMailHeaderParam{std::u16string(paramName), std::u16string(trimmedNew), false});
    }
  } else {
    if (found == items.size()) return std::u16string(value);
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(found));
  }

  std::u16string result = HeaderMainValue(value);
  if (result.empty()) return result;
  for (const auto& item : items) {
    result += u"; ";
    result += item.Name;
    result += u'=';
    result += QuoteParamValue(item.Value, item.Quoted, quoteType);
  }
  return result;
}

std::u16string RemoveHeaderParam(std::u16string_view value, std::u16string_view paramName,
                                 TMailHeaderQuotingType quoteType, std::u16string* oldValue) {
  return ReplaceHeaderParam(value, paramName, u"", quoteType, oldValue);
}

std::u16string QuoteParamValue(std::u16string_view text, bool alwaysQuote, TMailHeaderQuotingType quoteType) {
  if (text.empty()) return {};
  const bool escapeCR = quoteType == QuoteRFC822 || quoteType == QuoteMIME;
  bool needsQuotes = alwaysQuote;
  std::u16string written;
  written.reserve(text.size() + 2);
  for (const char16_t c : text) {
    if (c == u'"' || c == u'\\' || (escapeCR && c == u'\r')) {
      written += u'\\';
      needsQuotes = true;
    } else if (IsHeaderDelimiter(c, quoteType)) {
      needsQuotes = true;
    }
    written += c;
  }
  if (!needsQuotes) return written;
  return u"\"" + written + u"\"";
}

}  // namespace ostrel::mail
