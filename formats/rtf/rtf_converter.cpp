#include "formats/rtf/rtf_converter.h"

#include "formats/rtf/rtf_walker.h"

#include <algorithm>
#include <string>
#include <vector>

namespace ostrel::formats {

namespace {

void AppendEscaped(std::u16string& html, std::u16string_view text) {
  for (const char16_t c : text) {
    switch (c) {
      case u'&': html += u"&amp;"; break;
      case u'<': html += u"&lt;"; break;
      case u'>': html += u"&gt;"; break;
      case u'"': html += u"&quot;"; break;
      case u'\t': html += u"&emsp;"; break;
      case u'\u00A0': html += u"&nbsp;"; break;
      default: html.push_back(c);
    }
  }
}

std::u16string_view Trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The address of a HYPERLINK field instruction: HYPERLINK "address" (switches such as \l "anchor"
// or \o "tip" aside); empty for other fields.
std::u16string HyperlinkAddress(std::u16string_view instruction) {
  instruction = Trimmed(instruction);
  constexpr std::u16string_view kKeyword = u"HYPERLINK";
  if (instruction.size() < kKeyword.size()) return {};
  for (std::size_t i = 0; i < kKeyword.size(); ++i) {
    const char16_t c = instruction[i];
    if ((c >= u'a' && c <= u'z' ? c - 32 : c) != kKeyword[i]) return {};
  }
  std::u16string_view rest = Trimmed(instruction.substr(kKeyword.size()));
  std::u16string anchor;
  while (!rest.empty()) {
    if (rest.front() == u'\\' && rest.size() >= 2) {
      const char16_t option = rest[1];
      rest = Trimmed(rest.substr(2));
      std::u16string value;
      if (!rest.empty() && rest.front() == u'"') {
        const std::size_t end = rest.find(u'"', 1);
        value = rest.substr(1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1);
        rest = end == std::u16string_view::npos ? std::u16string_view() : Trimmed(rest.substr(end + 1));
      }
      if (option == u'l') anchor = value;
      continue;
    }
    if (rest.front() == u'"') {
      const std::size_t end = rest.find(u'"', 1);
      return std::u16string(rest.substr(1, end == std::u16string_view::npos ? std::u16string_view::npos : end - 1));
    }
    return std::u16string(rest.substr(0, rest.find(u' ')));
  }
  return anchor.empty() ? std::u16string() : u"#" + anchor;
}

class Converter final : public detail::TRtfWalker {
 public:
  explicit Converter(std::string_view rtf) : TRtfWalker(rtf) {}

  TRtfConverted Run() {
    FResult.Html = u"<html><head><style>p { margin: 0; }</style></head><body>\r\n";
    Walk();
    FlushRun();
    CloseParagraph();
    CloseList();
    CloseTable();
    FResult.Html += u"</body></html>\r\n";
    return std::move(FResult);
  }

 private:
  bool Destination(const TRtfToken& token, bool starred) override {
    if (token.Word == "colortbl" && !starred) {
      ReadColorTable();
      return true;
    }
    if ((token.Word == "listtext" || token.Word == "pntext") && !starred) {
      FlushRun();
      FState.ListText = true;
      FMarker.Take();
      return true;
    }
    if (token.Word == "fldinst") {
      FlushRun();
      FState.FieldInstruction = true;
      FInstruction.Take();
      return true;
    }
    if (token.Word == "fldrslt") {
      FlushRun();
      FState.FieldResult = true;
      FLinkText.clear();
      if (!FLink.empty()) {
        OpenBlock();
        FResult.Html += u"<a href=\"";
        AppendEscaped(FResult.Html, FLink);
        FResult.Html += u"\">";
        FLinkOpen = true;
      }
      return true;
    }
    return TRtfWalker::Destination(token, starred);
  }

  void GroupClosed(const detail::TRtfGroupState& closed) override {
    if (closed.ListText && !FState.ListText) {
      // The marker starts the item's text; in the HTML the list shows it.
      const std::u16string marker = FMarker.Take();
      FResult.Text += marker;
      FPendingItem = true;
      FOrdered = IsNumberMarker(marker);
      return;
    }
    if (closed.FieldInstruction && !FState.FieldInstruction) {
      FLink = HyperlinkAddress(FInstruction.Take());
    } else if (closed.FieldResult && !FState.FieldResult) {
      FlushRun(closed);
      if (FLinkOpen) {
        FResult.Html += u"</a>";
        FLinkOpen = false;
        const std::u16string_view shown = Trimmed(FLinkText);
        std::u16string_view address = FLink;
        if (address.starts_with(u"mailto:")) address.remove_prefix(7);
        if (shown != address && shown != FLink && !address.starts_with(u"#")) FResult.Text += u" <" + FLink + u">";
      }
      FLink.clear();
    } else if (closed.Bold != FState.Bold || closed.Italic != FState.Italic || closed.Underline != FState.Underline ||
               closed.Hidden != FState.Hidden || closed.Color != FState.Color || closed.Background != FState.Background ||
               closed.FontSize != FState.FontSize) {
      FlushRun(closed);
    }
  }

  void Word(const TRtfToken& token) override {
    const std::string_view word = token.Word;
    const bool on = !(token.HasParameter && token.Parameter == 0);
    if (word == "b" || word == "i" || word == "ul" || word == "ulnone" || word == "plain" || word == "v") {
      FlushRun();
      if (word == "b") FState.Bold = on;
      if (word == "i") FState.Italic = on;
      if (word == "ul") FState.Underline = on;
      if (word == "ulnone") FState.Underline = false;
      if (word == "v") FState.Hidden = on;
      if (word == "plain") {
        FState.Bold = FState.Italic = FState.Underline = FState.Hidden = false;
        FState.Color = FState.Background = FState.FontSize = 0;
      }
    } else if (word == "cf" || word == "highlight" || word == "cb" || word == "chcbpat" || word == "fs") {
      FlushRun();
      const int value = token.HasParameter && token.Parameter > 0 ? token.Parameter : 0;
      if (word == "cf") FState.Color = value;
      else if (word == "fs") FState.FontSize = value <= 2000 ? value : 0;
      else FState.Background = value;
    } else if (word == "par" || word == "sect" || word == "page") {
      Paragraph();
    } else if (word == "line") {
      Break(u"<br>");
    } else if (word == "tab") {
      Character(u'\t');
    } else if (word == "intbl") {
      FInTable = true;
    } else if (word == "pard") {
      FInTable = false;
    } else if (word == "cell" || word == "nestcell") {
      Cell();
    } else if (word == "row") {
      Row();
    }
  }

  void Bytes(std::string_view bytes, int codePage) override {
    if (FState.Skipped || FState.Hidden) return;
    if (FState.ListText) {
      FMarker.AddBytes(bytes, codePage);
    } else if (FState.FieldInstruction) {
      FInstruction.AddBytes(bytes, codePage);
    } else {
      FRun.AddBytes(bytes, codePage);
    }
  }

  void Character(char16_t c) override {
    if (FState.Skipped || FState.Hidden) return;
    if (FState.ListText) {
      FMarker.AddChar(c);
    } else if (FState.FieldInstruction) {
      FInstruction.AddChar(c);
    } else {
      FRun.AddChar(c);
    }
  }

  // Writes the text gathered so far with the formatting it was read in (the current group's
  // unless `format` names the group that just closed).
  void FlushRun() { FlushRun(FState); }
  void FlushRun(const detail::TRtfGroupState& format) {
    if (FRun.Empty()) return;
    const std::u16string text = FRun.Take();
    FResult.Text += text;
    if (FLinkOpen) FLinkText += text;
    OpenBlock();
    const std::u16string style = Style(format);
    if (!style.empty()) FResult.Html += u"<span style=\"" + style + u"\">";
    if (format.Bold) FResult.Html += u"<b>";
    if (format.Italic) FResult.Html += u"<i>";
    if (format.Underline && !FLinkOpen) FResult.Html += u"<u>";
    AppendEscaped(FResult.Html, text);
    if (format.Underline && !FLinkOpen) FResult.Html += u"</u>";
    if (format.Italic) FResult.Html += u"</i>";
    if (format.Bold) FResult.Html += u"</b>";
    if (!style.empty()) FResult.Html += u"</span>";
  }

  // The CSS of a run's colours and size: only colours the table defines, sizes as points.
  std::u16string Style(const detail::TRtfGroupState& format) const {
    std::u16string style;
    const auto color = [&](int index) -> std::u16string {
      if (index <= 0 || static_cast<std::size_t>(index) >= FColors.size() || FColors[index] < 0) return {};
      static constexpr char16_t kHex[] = u"0123456789abcdef";
      std::u16string text = u"#";
      for (int shift = 20; shift >= 0; shift -= 4) text.push_back(kHex[(FColors[index] >> shift) & 15]);
      return text;
    };
    if (const std::u16string text = color(format.Color); !text.empty()) style += u"color:" + text + u";";
    if (const std::u16string text = color(format.Background); !text.empty()) style += u"background-color:" + text + u";";
    if (format.FontSize > 0) {
      std::u16string points;
      for (const char c : std::to_string(format.FontSize / 2)) points.push_back(static_cast<char16_t>(c));
      if (format.FontSize % 2 != 0) points += u".5";
      style += u"font-size:" + points + u"pt;";
    }
    return style;
  }

  // The colour table: entries of \redN\greenN\blueN, each ended by ';'; an entry without them is the
  // default colour (-1). Reads up to and including the brace closing the table's group.
  void ReadColorTable() {
    int red = 0, green = 0, blue = 0;
    bool given = false;
    int depth = 0;
    for (TRtfToken token = FTokenizer.Next(); token.Kind != TRtfTokenKind::End; token = FTokenizer.Next()) {
      if (token.Kind == TRtfTokenKind::GroupStart) {
        ++depth;
      } else if (token.Kind == TRtfTokenKind::GroupEnd) {
        if (depth-- == 0) break;
      } else if (token.Kind == TRtfTokenKind::ControlWord && token.HasParameter) {
        const int value = std::clamp(token.Parameter, 0, 255);
        if (token.Word == "red") red = value, given = true;
        if (token.Word == "green") green = value, given = true;
        if (token.Word == "blue") blue = value, given = true;
      } else if (token.Kind == TRtfTokenKind::Text) {
        for (const char c : token.Word) {
          if (c != ';') continue;
          if (FColors.size() < 4096) FColors.push_back(given ? red << 16 | green << 8 | blue : -1);
          red = green = blue = 0;
          given = false;
        }
      }
    }
    GroupReadToEnd();
  }

  // Whether a list item's marker is a number or a letter ("1.", "iv)", "a."), not a bullet.
  static bool IsNumberMarker(std::u16string_view marker) {
    const std::u16string_view text = Trimmed(marker);
    if (text.empty()) return false;
    const char16_t first = text.front();
    return (first >= u'0' && first <= u'9') ||
           (text.size() >= 2 && ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z')) &&
            (text.back() == u'.' || text.back() == u')'));
  }

  // Makes sure the HTML is inside a paragraph, or inside a table cell when the paragraph is in a table.
  void OpenBlock() {
    if (FInTable) {
      if (FParagraphOpen) CloseParagraph();
      CloseList();
      if (!FTableOpen) FResult.Html += u"<table border=\"1\">\r\n";
      if (!FRowOpen) FResult.Html += u"<tr>";
      if (!FCellOpen) FResult.Html += u"<td>";
      FTableOpen = FRowOpen = FCellOpen = true;
      return;
    }
    CloseTable();
    if (FParagraphOpen) return;
    if (FPendingItem) {
      // A paragraph that starts with a list marker is an item of the list that marker says.
      if (FListOpen && FListOrdered != FOrdered) CloseList();
      if (!FListOpen) FResult.Html += FOrdered ? u"<ol>\r\n" : u"<ul>\r\n";
      FListOpen = true;
      FListOrdered = FOrdered;
      FResult.Html += u"<li>";
      FItemOpen = true;
      FPendingItem = false;
    } else {
      CloseList();
      FResult.Html += u"<p>";
    }
    FParagraphOpen = true;
  }

  void CloseParagraph() {
    if (FParagraphOpen) FResult.Html += FItemOpen ? u"</li>\r\n" : u"</p>\r\n";
    FParagraphOpen = FItemOpen = false;
  }

  void CloseList() {
    if (!FListOpen) return;
    FResult.Html += FListOrdered ? u"</ol>\r\n" : u"</ul>\r\n";
    FListOpen = false;
  }

  void CloseTable() {
    if (!FTableOpen) return;
    if (FCellOpen) FResult.Html += u"</td>";
    if (FRowOpen) FResult.Html += u"</tr>\r\n";
    FResult.Html += u"</table>\r\n";
    FTableOpen = FRowOpen = FCellOpen = false;
  }

  void Paragraph() {
    if (FState.Skipped || FState.FieldInstruction) return;
    FlushRun();
    FResult.Text += u"\r\n";
    if (FInTable) {
      Break(u"<br>");
      return;
    }
    if (!FParagraphOpen) {
      if (FPendingItem) {
        OpenBlock();
      } else {
        CloseList();
        FResult.Html += u"<p>&nbsp;";
        FParagraphOpen = true;
      }
    }
    CloseParagraph();
  }

  void Break(std::u16string_view tag) {
    if (FState.Skipped || FState.FieldInstruction) return;
    FlushRun();
    if (tag == u"<br>" && !FInTable) FResult.Text += u"\r\n";
    OpenBlock();
    FResult.Html += tag;
  }

  void Cell() {
    FlushRun();
    FInTable = true;
    OpenBlock();
    FResult.Html += u"</td>";
    FCellOpen = false;
    FResult.Text += u"\t";
  }

  void Row() {
    FlushRun();
    if (FRowOpen) {
      if (FCellOpen) FResult.Html += u"</td>";
      FResult.Html += u"</tr>\r\n";
    }
    FRowOpen = FCellOpen = false;
    if (!FResult.Text.empty() && FResult.Text.back() == u'\t') FResult.Text.pop_back();
    FResult.Text += u"\r\n";
  }

  TRtfConverted FResult;
  std::vector<int> FColors;      // the colour table: 0xRRGGBB, or -1 for the default colour
  TRtfTextBuilder FMarker;       // the list marker being read
  bool FPendingItem = false;     // a marker was read: the next paragraph is a list item
  bool FOrdered = false;         // ... of a numbered list
  bool FListOpen = false;
  bool FListOrdered = false;
  bool FItemOpen = false;
  TRtfTextBuilder FRun;          // text not yet written, all in one format
  TRtfTextBuilder FInstruction;  // the field instruction being read
  std::u16string FLink;          // the address of the field being read, if it is a hyperlink
  std::u16string FLinkText;
  bool FLinkOpen = false;
  bool FParagraphOpen = false;
  bool FInTable = false;
  bool FTableOpen = false;
  bool FRowOpen = false;
  bool FCellOpen = false;
};

}  // namespace

TRtfConverted ConvertRtf(std::string_view rtf) { return Converter(rtf).Run(); }

}  // namespace ostrel::formats
