#include "mail/headers/header_list.h"

#include "mail/headers/header_params.h"
#include "mail/headers/wrap_header_line.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {
bool IsContinuationLine(const std::u16string& line) {
  return !line.empty() && (line[0] == u' ' || line[0] == u'\t');
}
}  // namespace

TMailHeaderList::TMailHeaderList(TMailHeaderQuotingType quoteType) : FQuoteType(quoteType) {
  if (quoteType == QuoteHTTP) FFoldLinesLength = 2147483647;
}

std::u16string_view TMailHeaderList::Separator() const {
  std::u16string_view separator = TrimRightView(FNameValueSeparator);
  return separator.empty() ? std::u16string_view(u":") : separator;
}

std::u16string TMailHeaderList::GetName(int index) const {
  const std::u16string& line = (*this)[index];
  const auto pos = line.find(Separator());
  return pos == std::u16string::npos ? std::u16string() : line.substr(0, pos);
}

int TMailHeaderList::IndexOfName(std::u16string_view name) const {
  const std::u16string_view separator = Separator();
  // A line is the field `name` when the line's first separator follows the name. For a name without
  // the separator in it, a line whose separator does not sit right after the name's length cannot be
  // the field: most lines are passed over without searching them.
  if (!name.empty() && !separator.empty() && name.find(separator) == std::u16string_view::npos) {
    for (int i = 0; i < Count(); ++i) {
      const std::u16string_view line = (*this)[i];
      if (line.size() < name.size() + separator.size() || line.compare(name.size(), separator.size(), separator) != 0)
        continue;
      if (SameText(line.substr(0, name.size()), name) && line.find(separator) == name.size()) return i;
    }
    return -1;
  }
  for (int i = 0; i < Count(); ++i) {
    const std::u16string& line = (*this)[i];
    if (line.size() < name.size() + separator.size()) continue;
    const auto pos = line.find(separator);
    if (pos == std::u16string::npos) {
      if (name.empty()) return i;
      continue;
    }
    if (SameText(std::u16string_view(line).substr(0, pos), name)) return i;
  }
  return -1;
}

// Joining continuation lines keeps one space at each fold point. The value is trimmed in place
// at its end only, so a header of many continuation lines is read in linear time.
std::u16string TMailHeaderList::ReadValueAt(int& index) const {
  if (index < 0 || index >= Count()) return {};
  const std::u16string& first = (*this)[index];
  ++index;
  const auto colon = first.find(Separator());
  const std::u16string_view afterColon =
      colon == std::u16string::npos ? std::u16string_view(first)
                                    : std::u16string_view(first).substr(colon + Separator().size());
  // Built and trimmed in place: a value can be as long as the file, and each continuation line only
  // touches its own end of it.
  std::u16string value(TrimLeftView(afterColon));
  if (FUnfoldLines) {
    while (index < Count() && IsContinuationLine((*this)[index])) {
      while (!value.empty() && value.back() <= u' ') value.pop_back();
      value += u' ';
      value += TrimView((*this)[index]);
      ++index;
    }
  }
  while (!value.empty() && value.back() <= u' ') value.pop_back();
  value.erase(0, value.size() - TrimLeftView(value).size());
  return value;
}

void TMailHeaderList::SkipValueAt(int& index) const {
  if (index < 0 || index >= Count()) return;
  ++index;
  if (FUnfoldLines)
    while (index < Count() && IsContinuationLine((*this)[index])) ++index;
}

std::u16string TMailHeaderList::GetValue(std::u16string_view name) const {
  int index = IndexOfName(name);
  return ReadValueAt(index);
}

void TMailHeaderList::RemoveContinuationLines(int line) {
  const int first = line + 1;
  int last = first;
  while (last < Count() && IsContinuationLine((*this)[last])) ++last;
  if (last > first) Lines().erase(Lines().begin() + first, Lines().begin() + last);
}

void TMailHeaderList::FoldLineInto(std::u16string_view text, TMailStringList& lines) const {
  const std::u16string wrapped = WrapHeaderLine(text, u"\r\n ", u"\t ,", FFoldLinesLength);
  std::size_t start = 0;
  while (true) {
    const auto pos = wrapped.find(u"\r\n", start);
    const std::u16string_view piece =
        std::u16string_view(wrapped).substr(start, pos == std::u16string::npos ? std::u16string::npos : pos - start);
    lines.Add(TrimRight(piece));
    if (pos == std::u16string::npos) break;
    start = pos + 2;
  }
}

void TMailHeaderList::ReplaceWithFolded(std::u16string_view text, int line) {
  TMailStringList pieces;
  FoldLineInto(text, pieces);
  (*this)[line] = pieces.Last();
  Lines().insert(Lines().begin() + line, pieces.Lines().begin(), pieces.Lines().end() - 1);
}

void TMailHeaderList::SetValue(std::u16string_view name, std::u16string_view value) {
  int index = IndexOfName(name);
  if (!value.empty()) {
    if (index < 0) {
      Add(u"");
      index = Count() - 1;
    }
    std::u16string joined(name);
    joined += FNameValueSeparator;
    joined += value;
    if (FFoldLines) {
      RemoveContinuationLines(index);
      ReplaceWithFolded(joined, index);
    } else {
      (*this)[index] = std::move(joined);
    }
  } else if (index >= 0) {
    if (FFoldLines) RemoveContinuationLines(index);
    Delete(index);
  }
}

void TMailHeaderList::AddValue(std::u16string_view name, std::u16string_view value) {
  if (name.empty() || value.empty()) return;
  Add(u"");
  std::u16string joined(name);
  joined += FNameValueSeparator;
  joined += value;
  if (FFoldLines) {
    ReplaceWithFolded(joined, Count() - 1);
  } else {
    (*this)[Count() - 1] = std::move(joined);
  }
}

void TMailHeaderList::Extract(std::u16string_view name, TMailStringList* destination) const {
  if (destination == nullptr) return;
  int index = 0;
  while (index < Count()) {
    if (SameText(GetName(index), name)) {
      destination->Add(ReadValueAt(index));
    } else {
      SkipValueAt(index);
    }
  }
}

TMailHeaderQuotingType TMailHeaderList::ParamQuoteType(std::u16string_view name) const {
  const bool contentHeader = SameText(name, u"Content-Type") || SameText(name, u"Content-Disposition");
  if (FQuoteType == QuoteRFC822 && contentHeader) return QuoteMIME;
  if (FQuoteType == QuoteMIME && !contentHeader) return QuoteRFC822;
  return FQuoteType;
}

std::u16string TMailHeaderList::GetParam(std::u16string_view name, std::u16string_view param) const {
  if (IndexOfName(name) < 0) return {};
  return HeaderParamValue(GetValue(name), param, ParamQuoteType(name));
}

void TMailHeaderList::SetParam(std::u16string_view name, std::u16string_view param, std::u16string_view value) {
  SetValue(name, ReplaceHeaderParam(GetValue(name), param, value, ParamQuoteType(name)));
}

std::u16string TMailHeaderList::GetAllParams(std::u16string_view name) const {
  if (IndexOfName(name) < 0) return {};
  const std::u16string value = GetValue(name);
  const auto semicolon = value.find(u';');
  return semicolon == std::u16string::npos ? std::u16string() : Trim(std::u16string_view(value).substr(semicolon + 1));
}

void TMailHeaderList::SetAllParams(std::u16string_view name, std::u16string_view value) {
  if (IndexOfName(name) < 0) return;
  std::u16string result = HeaderMainValue(GetValue(name));
  if (!value.empty()) {
    result += u"; ";
    result += value;
  }
  SetValue(name, result);
}

void TMailHeaderList::AddStrings(const TMailStringList& strings) {
  if (dynamic_cast<const TMailHeaderList*>(&strings) != nullptr) {
    TMailStringList::AddStrings(strings);
  } else {
    AddStdValues(strings);
  }
}

void TMailHeaderList::AddStdValues(const TMailStringList& source) {
  // A plain list separates name and value with "=", so no leading space needs dropping.
  for (int i = 0; i < source.Count(); ++i) AddValue(source.NameOf(i), source.ValueOf(i));
}

void TMailHeaderList::ConvertToStdValues(TMailStringList& destination) const {
  int index = 0;
  while (index < Count()) {
    std::u16string entry = GetName(index);
    entry += u'=';
    entry += ReadValueAt(index);
    destination.Add(std::move(entry));
  }
}

}  // namespace ostrel::mail
