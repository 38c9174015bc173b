#pragma once
// A header block held as its raw physical lines in file order, continuation lines included.
// Values are unfolded when read, folded when written. Lookups by name are case-insensitive and
// act on the first header of a name.

#include <string>
#include <string_view>

#include "mail/headers/header_quoting.h"
#include "mail/model/string_list.h"

namespace ostrel::mail {

class TMailHeaderList : public TMailStringList {
 public:
  explicit TMailHeaderList(TMailHeaderQuotingType quoteType = QuoteRFC822);

  std::u16string GetName(int index) const;
  int IndexOfName(std::u16string_view name) const;
  std::u16string GetValue(std::u16string_view name) const;
  // Replaces (or adds) the first header of that name; an empty value deletes it.
  void SetValue(std::u16string_view name, std::u16string_view value);
  // Appends a header; nothing when either text is empty.
  void AddValue(std::u16string_view name, std::u16string_view value);
  // Appends the unfolded value of every header of that name, in file order.
  void Extract(std::u16string_view name, TMailStringList* destination) const;

  std::u16string GetParam(std::u16string_view name, std::u16string_view param) const;
  void SetParam(std::u16string_view name, std::u16string_view param, std::u16string_view value);
  std::u16string GetAllParams(std::u16string_view name) const;
  void SetAllParams(std::u16string_view name, std::u16string_view value);

  // A header list's lines are appended unchanged; a plain list's "name=value" entries are added
  // as headers.
  void AddStrings(const TMailStringList& strings);
  void AddStdValues(const TMailStringList& source);
  // Appends every logical header to `destination` as one "name=value" entry.
  void ConvertToStdValues(TMailStringList& destination) const;

  const std::u16string& NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(std::u16string value) { FNameValueSeparator = std::move(value); }
  bool UnfoldLines() const { return FUnfoldLines; }
  void SetUnfoldLines(bool value) { FUnfoldLines = value; }
  bool FoldLines() const { return FFoldLines; }
  void SetFoldLines(bool value) { FFoldLines = value; }
  long long FoldLength() const { return FFoldLinesLength; }
  void SetFoldLength(long long value) { FFoldLinesLength = value; }
  TMailHeaderQuotingType QuoteType() const { return FQuoteType; }

 private:
  std::u16string ReadValueAt(int& index) const;
  void SkipValueAt(int& index) const;
  void RemoveContinuationLines(int line);
  void FoldLineInto(std::u16string_view text, TMailStringList& lines) const;
  void ReplaceWithFolded(std::u16string_view text, int line);
  TMailHeaderQuotingType ParamQuoteType(std::u16string_view name) const;
  std::u16string_view Separator() const;

  std::u16string FNameValueSeparator = u": ";
  bool FUnfoldLines = true;
  bool FFoldLines = true;
  long long FFoldLinesLength = 78;
  TMailHeaderQuotingType FQuoteType;
};

}  // namespace ostrel::mail
