#pragma once
// An ordered list of text lines, unsorted, duplicates allowed. Its whole text is every line followed
// by CR LF; assigning a whole text splits it at CR LF, a lone CR or a lone LF (a final line break
// adds no empty line).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::mail {

class TMailStringList {
 public:
  TMailStringList() = default;
  TMailStringList(std::initializer_list<std::u16string> lines) : FLines(lines) {}
  virtual ~TMailStringList() = default;
  TMailStringList(const TMailStringList&) = default;
  TMailStringList& operator=(const TMailStringList&) = default;

  int Count() const { return static_cast<int>(FLines.size()); }
  bool Empty() const { return FLines.empty(); }
  const std::u16string& operator[](int index) const { return FLines[static_cast<std::size_t>(index)]; }
  std::u16string& operator[](int index) { return FLines[static_cast<std::size_t>(index)]; }
  const std::u16string& Last() const { return FLines.back(); }

  void Add(std::u16string line) { FLines.push_back(std::move(line)); }
  void Insert(int index, std::u16string line) { FLines.insert(FLines.begin() + index, std::move(line)); }
  void Delete(int index) { FLines.erase(FLines.begin() + index); }
  void Clear() { FLines.clear(); }
  void Assign(const TMailStringList& other) { FLines = other.FLines; }
  void AddStrings(const TMailStringList& other) { FLines.insert(FLines.end(), other.FLines.begin(), other.FLines.end()); }
  int IndexOf(std::u16string_view line) const;  // case-insensitive, -1 when absent

  std::u16string Text() const;
  void SetText(std::u16string_view text);

  // Name/value view with "=" as the separator: the name of an entry is the text before its first "=".
  std::u16string NameOf(int index) const;
  std::u16string ValueOf(int index) const;
  // Value of the first entry whose name matches case-insensitively, or the empty text.
  std::u16string Value(std::u16string_view name) const;
  int IndexOfName(std::u16string_view name) const;

  const std::vector<std::u16string>& Lines() const { return FLines; }
  std::vector<std::u16string>& Lines() { return FLines; }
  auto begin() const { return FLines.begin(); }
  auto end() const { return FLines.end(); }

 private:
  std::vector<std::u16string> FLines;
};

}  // namespace ostrel::mail
