/*
 * Reads just enough of a PDF held in memory to find its pages, then appends a "Page i of n" line
 * to each one as an incremental update. TPdfFile follows the chain of cross-reference tables when
 * it is constructed; Valid() must hold before CollectPages lists the page objects in reading
 * order. AddPdfPageNumbers gathers a rewritten dictionary and a small text stream per page, and
 * joins them to the original bytes only when every page could be handled. The new table points
 * back to the old one, so untouched objects are still found there.
 */
#include "app/core/pdf_page_numbers.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <vector>

namespace ostrel::core {

namespace {

using std::string_view;

// The key of the added font in each page's /Font resources. The text stream selects the font by
// the same name, so both uses must stay in step.
constexpr string_view kFontName = "OstrelPageNumber";
constexpr double kFontSize = 9;

bool IsWhite(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }
// Ends a name token, so "/Size/Root" reads as two names even without white space between them.
bool IsDelimiter(char c) {
  return IsWhite(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' || c == ')';
}

std::size_t SkipWhite(string_view text, std::size_t at) {
  while (at < text.size() && IsWhite(text[at])) ++at;
  return at;
}

// Reads an unsigned number at `at` (after white space); moves `at` past it.
std::optional<long long> ReadNumber(string_view text, std::size_t& at) {
  at = SkipWhite(text, at);
  long long value = 0;
  const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
  if (error != std::errc() || value < 0) return std::nullopt;
  at = static_cast<std::size_t>(end - text.data());
  return value;
}

// Reads "n g R" at `at`; gives n.
std::optional<int> ReadReference(string_view text, std::size_t& at) {
  // Reads on a copy, so `at` stays put when the text is no reference. On success it ends just past
  // the R: "12 0 R" read from 0 gives 12 and leaves `at` at 6. Callers use that end to copy the
  // reference's text.
  std::size_t position = at;
  const auto number = ReadNumber(text, position);
  const auto generation = ReadNumber(text, position);
  position = SkipWhite(text, position);
  if (!number || !generation || position >= text.size() || text[position] != 'R') return std::nullopt;
  at = position + 1;
  return static_cast<int>(*number);
}

// The position of the value of key `name` at the top level of the dictionary that starts at
// `dictionary` ("<<"), or npos. Strings are not expected in the dictionaries read here.
std::size_t FindKey(string_view text, std::size_t dictionary, string_view name) {
  // Dictionaries and arrays both add to the depth, so names inside nested values are passed over.
  // At depth 1 the scan is directly inside the starting dictionary, which may itself lie within a
  // larger one, as /Resources does in a page.
  int depth = 0;
  for (std::size_t i = dictionary; i < text.size(); ++i) {
    if (text.compare(i, 2, "<<") == 0) {
      ++depth;
      ++i;
    } else if (text.compare(i, 2, ">>") == 0) {
      // The starting dictionary has closed; what follows belongs to something else.
      if (--depth == 0) return string_view::npos;
      ++i;
    } else if (text[i] == '[') {
      ++depth;
    } else if (text[i] == ']') {
      --depth;
    } else if (text[i] == '/' && depth == 1) {
      std::size_t end = i + 1;
      while (end < text.size() && !IsDelimiter(text[end])) ++end;
      // The whole name is compared, so a search for "Size" does not stop at a longer name that
      // begins with it.
      if (text.substr(i + 1, end - i - 1) == name) return SkipWhite(text, end);
      i = end - 1;
    }
  }
  return string_view::npos;
}

// The end (past ">>") of the dictionary that starts at `at`, or npos.
std::size_t DictionaryEnd(string_view text, std::size_t at) {
  int depth = 0;
  for (std::size_t i = at; i + 1 < text.size(); ++i) {
    if (text.compare(i, 2, "<<") == 0) {
      ++depth;
      // Steps over the second character of the pair, so that ">>>>" counts as two closings and not
      // three.
      ++i;
    } else if (text.compare(i, 2, ">>") == 0) {
      if (--depth == 0) return i + 2;
      ++i;
    }
  }
  return string_view::npos;
}

struct TObjectEntry {
  std::size_t offset = 0;
  int generation = 0;
};

// A read-only view of the file's objects. It keeps a view of the caller's bytes, not a copy, so
// those bytes must outlive it and the texts it hands out.
class TPdfFile {
 public:
  // ReadTrailer runs in the body because it fills fields declared after FValid. Called from the
  // initialiser list, it would run before their default values were set, and these would then
  // overwrite what it found.
  explicit TPdfFile(string_view data) : FData(data) { FValid = ReadTrailer(); }

  bool Valid() const { return FValid; }
  int Size() const { return FSize; }
  std::size_t StartXref() const { return FStartXref; }
  const std::string& RootAndInfo() const { return FRootAndInfo; }
  const TObjectEntry* Entry(int number) const {
    const auto it = FObjects.find(number);
    return it == FObjects.end() ? nullptr : &it->second;
  }

  // The text between "n g obj" and "endobj" of object `number`; empty when it is not there.
  string_view ObjectText(int number) const {
    const TObjectEntry* entry = Entry(number);
    if (entry == nullptr || entry->offset >= FData.size()) return {};
    const std::size_t start = FData.find("obj", entry->offset);
    const std::size_t end = FData.find("endobj", entry->offset);
    // When the first "obj" found is the tail of "endobj", `start` is greater than `end` and the
    // object counts as absent.
    if (start == string_view::npos || end == string_view::npos || start > end) return {};
    return FData.substr(start + 3, end - start - 3);
  }

  // The leaves of the page tree in order, with the media box each one has or inherits.
  bool CollectPages(std::vector<int>& pages) const {
    // The path is trailer, catalogue, /Pages, then the tree. On failure `pages` may already hold
    // some leaves, so the result must be checked before using it.
    const string_view root = ObjectText(FRoot);
    const std::size_t rootDictionary = root.find("<<");
    if (rootDictionary == string_view::npos) return false;
    std::size_t at = FindKey(root, rootDictionary, "Pages");
    if (at == string_view::npos) return false;
    const auto tree = ReadReference(root, at);
    return tree && Walk(*tree, pages, 0);
  }

 private:
  bool Walk(int node, std::vector<int>& pages, int depth) const {
    // Bounds the recursion when a node lists itself or an ancestor among its kids; the failure
    // then ends the whole walk.
    if (depth > 64) return false;
    const string_view text = ObjectText(node);
    const std::size_t dictionary = text.find("<<");
    if (dictionary == string_view::npos) return false;
    std::size_t kids = FindKey(text, dictionary, "Kids");
    // A node without /Kids is taken as a page; its /Type is not looked at.
    if (kids == string_view::npos) {
      pages.push_back(node);
      return true;
    }
    if (kids >= text.size() || text[kids] != '[') return false;
    ++kids;
    for (;;) {
      kids = SkipWhite(text, kids);
      if (kids < text.size() && text[kids] == ']') return true;
      const auto kid = ReadReference(text, kids);
      if (!kid || !Walk(*kid, pages, depth + 1)) return false;
    }
  }

  bool ReadTrailer() {
    // The last "startxref" belongs to the newest update, so reading begins with the newest table.
    const std::size_t startxref = FData.rfind("startxref");
    if (startxref == string_view::npos) return false;
    std::size_t at = startxref + 9;
    const auto offset = ReadNumber(FData, at);
    if (!offset) return false;
    FStartXref = static_cast<std::size_t>(*offset);
    std::size_t section = FStartXref;
    // The limit ends the loop when /Prev entries form a circle; such a file is refused.
    for (int sections = 0; sections < 32; ++sections) {
      std::optional<std::size_t> previous;
      if (!ReadSection(section, previous)) return false;
      if (!previous) return FRoot > 0 && FSize > 0;
      section = *previous;
    }
    return false;
  }

  // One "xref" table and its trailer; a newer section's entries win over older ones.
  bool ReadSection(std::size_t offset, std::optional<std::size_t>& previous) {
    // A cross-reference stream begins with an object header instead of "xref", so files of that
    // form are refused here.
    if (offset >= FData.size() || FData.compare(offset, 4, "xref") != 0) return false;
    std::size_t at = offset + 4;
    for (;;) {
      at = SkipWhite(FData, at);
      if (FData.compare(at, 7, "trailer") == 0) break;
      const auto first = ReadNumber(FData, at);
      const auto count = ReadNumber(FData, at);
      // The cap on the count bounds the loop below before it trusts a number from the file.
      if (!first || !count || *count > 10'000'000) return false;
      for (long long i = 0; i < *count; ++i) {
        const auto entryOffset = ReadNumber(FData, at);
        const auto generation = ReadNumber(FData, at);
        at = SkipWhite(FData, at);
        if (!entryOffset || !generation || at >= FData.size()) return false;
        const char kind = FData[at++];
        const int number = static_cast<int>(*first + i);
        // Tables are read newest first, so an object already in the map keeps its newer place. For
        // example, after the heading "4 2", the second entry describes object 5.
        if (kind == 'n' && FObjects.find(number) == FObjects.end())
          FObjects[number] = {static_cast<std::size_t>(*entryOffset), static_cast<int>(*generation)};
      }
    }
    const std::size_t dictionary = FData.find("<<", at);
    if (dictionary == string_view::npos) return false;
    const std::size_t end = DictionaryEnd(FData, dictionary);
    if (end == string_view::npos) return false;
    const string_view trailer = FData.substr(dictionary, end - dictionary);
    // FSize is still 0 only until a trailer has supplied it, so the size, root and info come from
    // the newest trailer.
    if (FSize == 0) {
      std::size_t key = FindKey(trailer, 0, "Size");
      const auto size = key == string_view::npos ? std::nullopt : ReadNumber(trailer, key);
      if (!size) return false;
      FSize = static_cast<int>(*size);
      key = FindKey(trailer, 0, "Root");
      std::size_t rootAt = key;
      const auto root = key == string_view::npos ? std::nullopt : ReadReference(trailer, rootAt);
      if (!root) return false;
      FRoot = *root;
      // The reference is kept as written, such as "/Root 1 0 R", ready to be copied into the new
      // trailer. /Info is optional, while a missing /Root makes the file invalid.
      FRootAndInfo = "/Root " + std::string(trailer.substr(key, rootAt - key));
      key = FindKey(trailer, 0, "Info");
      std::size_t infoAt = key;
      if (key != string_view::npos && ReadReference(trailer, infoAt))
        FRootAndInfo += " /Info " + std::string(trailer.substr(key, infoAt - key));
    }
    // Without /Prev, `previous` stays empty, which tells ReadTrailer that the oldest table has
    // been reached.
    std::size_t key = FindKey(trailer, 0, "Prev");
    if (key != string_view::npos) {
      const auto prev = ReadNumber(trailer, key);
      if (!prev) return false;
      previous = static_cast<std::size_t>(*prev);
    }
    return true;
  }

  string_view FData;
  bool FValid = false;
  int FSize = 0;
  int FRoot = 0;
  std::string FRootAndInfo;
  std::size_t FStartXref = 0;
  std::map<int, TObjectEntry> FObjects;
};

// The media box of a page (its own or the nearest ancestor's), or A4 when none is found.
void MediaBoxOf(const TPdfFile& file, int page, double box[4]) {
  const double a4[4] = {0, 0, 595.28, 841.89};
  int node = page;
  // Climbs by /Parent until a box with four readable numbers turns up. The limit ends a circle of
  // parents. A failed attempt may leave numbers in `box`, but a later box or the A4 values
  // overwrite all four.
  for (int depth = 0; depth < 64; ++depth) {
    const string_view text = file.ObjectText(node);
    const std::size_t dictionary = text.find("<<");
    if (dictionary == string_view::npos) break;
    std::size_t at = FindKey(text, dictionary, "MediaBox");
    if (at != string_view::npos && at < text.size() && text[at] == '[') {
      ++at;
      bool ok = true;
      for (int i = 0; i < 4 && ok; ++i) {
        at = SkipWhite(text, at);
        double value = 0;
        const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
        ok = error == std::errc();
        at = static_cast<std::size_t>(end - text.data());
        box[i] = value;
      }
      if (ok) return;
    }
    at = FindKey(text, dictionary, "Parent");
    const auto parent = at == string_view::npos ? std::nullopt : ReadReference(text, at);
    if (!parent) break;
    node = *parent;
  }
  for (int i = 0; i < 4; ++i) box[i] = a4[i];
}

// Widths of the Helvetica characters used, in thousandths of the font size.
double TextWidth(string_view text) {
  double width = 0;
  for (const char c : text) {
    switch (c) {
      case 'P': width += 667; break;
      case ' ': case 'f': width += 278; break;
      default: width += 556;  // a, e, g, o and the digits
    }
  }
  return width * kFontSize / 1000;
}

// The page dictionary `text` with the number stream appended to its contents and the font added to
// its resources; empty when the dictionary is not of the handled form.
std::string NumberedPageDictionary(string_view text, int prefixStream, int numberStream, int font) {
  const std::size_t dictionary = text.find("<<");
  if (dictionary == string_view::npos) return {};
  const std::size_t dictionaryEnd = DictionaryEnd(text, dictionary);
  if (dictionaryEnd == string_view::npos) return {};
  std::string page(text.substr(dictionary, dictionaryEnd - dictionary));

  const std::size_t resources = FindKey(page, 0, "Resources");
  // Only resources written in place can be extended here; a reference might lead to a dictionary
  // shared with other pages.
  if (resources == string_view::npos || page.compare(resources, 2, "<<") != 0) return {};
  const std::size_t fonts = FindKey(page, resources, "Font");
  const std::string fontEntry = "/" + std::string(kFontName) + " " + std::to_string(font) + " 0 R";
  // The contents come after the resources are changed, so positions are found afresh.
  if (fonts == string_view::npos) {
    // Inserts just after the opening "<<", so the entries already there are kept.
    page.insert(resources + 2, "/Font <<" + fontEntry + ">>\n");
  } else if (page.compare(fonts, 2, "<<") == 0) {
    page.insert(fonts + 2, fontEntry + "\n");
  } else {
    return {};
  }

  std::size_t contents = FindKey(page, 0, "Contents");
  if (contents == string_view::npos) return {};
  std::string references;
  std::size_t end = contents;
  if (page[contents] == '[') {
    end = page.find(']', contents);
    if (end == std::string::npos) return {};
    references = page.substr(contents + 1, end - contents - 1);
    ++end;
  } else {
    // Moves `end` past the single reference, so that the replacement below covers exactly its
    // text.
    if (!ReadReference(page, end)) return {};
    references = page.substr(contents, end - contents);
  }
  // With streams 21 and 22, "/Contents 7 0 R" becomes "/Contents [21 0 R 7 0 R 22 0 R]". The
  // page's own drawing must stay between the two, since the first saves the graphics state that
  // the last restores.
  page.replace(contents, end - contents,
               "[" + std::to_string(prefixStream) + " 0 R " + references + " " + std::to_string(numberStream) + " 0 R]");
  return page;
}

// /Length counts the content alone, without the line break before "endstream".
std::string StreamObject(int number, std::string_view content) {
  return std::to_string(number) + " 0 obj\n<</Length " + std::to_string(content.size()) + ">> stream\n" +
         std::string(content) + "\nendstream\nendobj\n";
}

// Each entry must take exactly 20 bytes, since readers may compute its position; the space before
// the line break is part of that. Offset 15 gives "0000000015 00000 n ".
std::string XrefEntry(std::size_t offset, int generation) {
  char line[32];
  std::snprintf(line, sizeof line, "%010zu %05d n \n", offset, generation);
  return line;
}

}  // namespace

int PdfPageCount(std::string_view pdf) {
  const TPdfFile file(pdf);
  std::vector<int> pages;
  if (!file.Valid() || !file.CollectPages(pages)) return 0;
  return static_cast<int>(pages.size());
}

std::string AddPdfPageNumbers(std::string_view pdf) {
  const TPdfFile file(pdf);
  std::vector<int> pages;
  if (!file.Valid() || !file.CollectPages(pages) || pages.empty()) return std::string(pdf);

  // /Size is one more than the highest object number, so new objects start there. With size 20 and
  // three pages, the font is 20, the shared prefix 21, the number streams 22 to 24, and the new
  // size 25.
  const int font = file.Size();
  const int prefixStream = font + 1;
  const int firstNumberStream = font + 2;
  std::string update;
  std::map<int, std::pair<std::size_t, int>> written;  // object -> offset in the update, generation
  const auto add = [&](int number, int generation, const std::string& text) {
    // The offset is taken before the text is appended and counts from the start of the update;
    // `base` is added once the final position is known.
    written[number] = {update.size(), generation};
    update += text;
  };
  add(font, 0,
      std::to_string(font) +
          " 0 obj\n<</Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding>>\nendobj\n");
  add(prefixStream, 0, StreamObject(prefixStream, "q"));
  const std::string total = std::to_string(pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const int page = pages[i];
    const int numberStream = firstNumberStream + static_cast<int>(i);
    const std::string dictionary = NumberedPageDictionary(file.ObjectText(page), prefixStream, numberStream, font);
    // One page that cannot be handled gives up the whole job, so a file is never numbered in part.
    if (dictionary.empty()) return std::string(pdf);
    double box[4];
    MediaBoxOf(file, page, box);
    const std::string label = "Page " + std::to_string(i + 1) + " of " + total;
    char content[256];
    // The first Q undoes the prefix stream's q, so a scale or shift set by the page does not move
    // the label. On an A4 page "Page 3 of 8" starts at x = 274.62 and y = 24.
    std::snprintf(content, sizeof content, "Q q 0.33 g BT /%s %.0f Tf %.2f %.2f Td (%s) Tj ET Q",
                  std::string(kFontName).c_str(), kFontSize, (box[0] + box[2] - TextWidth(label)) / 2, box[1] + 24,
                  label.c_str());
    add(numberStream, 0, StreamObject(numberStream, content));
    // Keeps the page's number and generation, so references to it from the page tree still hold
    // and now lead to the new dictionary.
    add(page, file.Entry(page)->generation,
        std::to_string(page) + " " + std::to_string(file.Entry(page)->generation) + " obj\n" + dictionary +
            "\nendobj\n");
  }

  std::string result(pdf);
  if (!result.empty() && result.back() != '\n') result += '\n';
  // Taken after the line break is added, or the offsets of the new objects would be one too low.
  const std::size_t base = result.size();
  result += update;
  const std::size_t xref = result.size();
  result += "xref\n";
  // Each object gets a subsection of its own, so gaps between the numbers do not matter; the map
  // yields them in ascending order.
  for (const auto& [number, entry] : written) {
    result += std::to_string(number) + " 1\n" + XrefEntry(base + entry.first, entry.second);
  }
  const int size = firstNumberStream + static_cast<int>(pages.size());
  result += "trailer\n<</Size " + std::to_string(size) + " " + file.RootAndInfo() + " /Prev " +
            std::to_string(file.StartXref()) + ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return result;
}

}  // namespace ostrel::core
