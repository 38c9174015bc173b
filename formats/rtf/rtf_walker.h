#pragma once
// The part of reading RTF that de-encapsulation and conversion share: the group stack with each
// group's state, the font table and code pages, destinations that are skipped, \uN with its \ucN
// fallback skipped, and the characters of control symbols and symbol words. A reader derives from
// TRtfWalker and receives text (as bytes in a code page, or as characters) and the control words
// it has to decide on.

#include <cstddef>
#include <string_view>
#include <vector>

#include "formats/rtf/rtf_text.h"
#include "formats/rtf/rtf_tokenizer.h"

namespace ostrel::formats::detail {

// What a group changes and its subgroups inherit; restored when the group closes.
struct TRtfGroupState {
  int Font = -1;
  int UnicodeSkip = 1;
  bool Skipped = false;  // a destination whose text is not part of the body
  // De-encapsulation.
  bool HtmlRtf = false;  // inside \htmlrtf ... \htmlrtf0: rendering aid, not content
  bool HtmlTag = false;  // inside {\*\htmltag ...}: original markup
  // Conversion.
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Hidden = false;             // \v
  int Color = 0;                   // \cfN: an entry of the colour table, 0 the default colour
  int Background = 0;              // \highlightN, \cbN, \chcbpatN: the same for the background
  int FontSize = 0;                // \fsN: half-points, 0 when not given
  bool ListText = false;           // inside {\listtext ...} or {\pntext ...}: a list item's marker
  bool FieldInstruction = false;   // inside {\*\fldinst ...}
  bool FieldResult = false;        // inside {\fldrslt ...}
};

class TRtfWalker {
 public:
  virtual ~TRtfWalker() = default;

 protected:
  explicit TRtfWalker(std::string_view rtf) : FTokenizer(rtf) {}

  // Reads the document up to the brace that closes its outermost group (or the end of the input),
  // calling the hooks below. Linear in its size; nesting deeper than a fixed limit shares the
  // deepest kept state, so hostile nesting costs no memory.
  void Walk();

  // The first control word of a group (after \* when `starred`): true when the hook decided what the
  // group is. The default reads the font table and skips starred and other non-body destinations.
  virtual bool Destination(const TRtfToken& token, bool starred);
  // Any control word the walker does not handle itself (\f, \uc, \u and the header's code page
  // words are handled; symbol words arrive as characters).
  virtual void Word(const TRtfToken& token) = 0;
  virtual void Bytes(std::string_view bytes, int codePage) = 0;
  virtual void Character(char16_t c) = 0;
  // A group closed; FState is already the enclosing group's again.
  virtual void GroupClosed(const TRtfGroupState& closed) { (void)closed; }

  // Skips the rest of the current group (from Destination).
  void SkipGroup();
  // Closes the current group after the hook read it up to and including its closing brace itself.
  void GroupReadToEnd() { Pop(); }
  // The code page text in the current font is in.
  int FontCodePage() const { return FCodePages.ForFont(FState.Font); }

  TRtfTokenizer FTokenizer;
  TRtfCodePages FCodePages;
  TRtfGroupState FState;

 private:
  void Push();
  void Pop();
  void Symbol(char symbol);
  void ControlWord(const TRtfToken& token);
  void Text(std::string_view bytes);

  std::vector<TRtfGroupState> FStack;
  std::size_t FOverflow = 0;
  int FPendingSkip = 0;
};

}  // namespace ostrel::formats::detail
