/*
 * Builds the header of a mail message field by field and joins the fields in the order they were
 * added. The Add methods turn a value into pieces that may stand on separate lines and hand them
 * to AddFolded, which places the line breaks and stores the result in FFields. CopyFields takes
 * over an existing header block: it writes address fields and non-ASCII fields anew through the
 * same methods and stores the others with their own folds. Problems reported through Note go to an
 * optional diagnostics list and do not stop the writing. Adding a name twice stores two fields, so
 * Has is there to ask first.
 */
#include "mail/writer/header_writer.h"

#include <algorithm>

#include "mail/addresses/address_decoding.h"
#include "mail/addresses/address_list.h"
#include "mail/charsets/encoded_words.h"
#include "mail/model/text_functions.h"
#include "mail/writer/header_values.h"

namespace ostrel::mail {

namespace {

// Lines are folded before this column where the value allows it.
constexpr std::size_t kFoldColumn = 78;
// An unbroken run of text longer than this is written as encoded words, which can be folded.
constexpr std::size_t kLongestWord = 900;

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Expects the name in lower case already, as LowerAscii returns it; "From" would not be found.
bool IsAddressField(std::string_view lowerName) {
  static constexpr std::string_view kNames[] = {"from",        "to",         "cc",        "bcc",
                                                "reply-to",    "sender",     "resent-from", "resent-to",
                                                "resent-cc",   "resent-bcc", "resent-sender"};
  return std::find(std::begin(kNames), std::end(kNames), lowerName) != std::end(kNames);
}

bool IsAscii(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

}  // namespace

bool IsHeaderFieldName(std::string_view name) {
  if (name.empty()) return false;
  // The colon is excluded because it ends the name, and bytes above 127 fail whether char is
  // signed or not.
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 32 && c < 127 && c != ':'; });
}

void TMailHeaderWriter::Note(TMailWriterDiagnosticKind kind, std::string_view field) {
  // The diagnostics list is optional; without one the event is dropped and the writing goes on.
  if (FDiagnostics == nullptr) return;
  TMailWriterDiagnostic item{kind, std::string(field)};
  // One entry per kind and field is enough to say what happened.
  if (std::find(FDiagnostics->begin(), FDiagnostics->end(), item) == FDiagnostics->end())
    FDiagnostics->push_back(std::move(item));
}

std::u16string TMailHeaderWriter::Clean(std::string_view field, std::u16string_view value, bool keepTabs) {
  bool replaced = false;
  std::u16string clean = CleanHeaderText(value, &replaced, keepTabs);
  if (replaced) Note(TMailWriterDiagnosticKind::ControlCharactersReplaced, field);
  return clean;
}

bool TMailHeaderWriter::ValidName(std::string_view name) {
  if (IsHeaderFieldName(name)) return true;
  // The entry carries an empty field name, so several bad names end up as one entry.
  Note(TMailWriterDiagnosticKind::InvalidFieldName, "");
  return false;
}

// Each piece has to begin with a space: after a break that space marks the line as a continuation,
// and without it the line would be read as a new field.
void TMailHeaderWriter::AddFolded(std::string_view name, const std::vector<TPiece>& pieces) {
  if (!ValidName(name)) return;
  std::string text(name);
  text += ':';
  std::size_t column = text.size();
  bool lineHasPiece = false;
  for (const TPiece& piece : pieces) {
    // The first piece stays behind the name however long it is, so the name never stands alone on
    // a line. After "Subject:" (8 columns) and a piece of 50, one of 20 still fits at exactly 78,
    // while one of 21 moves to the next line.
    if (lineHasPiece && (piece.breakBefore || column + piece.text.size() > kFoldColumn)) {
      text += "\r\n";
      column = 0;
    }
    text += piece.text;
    column += piece.text.size();
    lineHasPiece = true;
  }
  text += "\r\n";
  // The lower-case name is kept beside the text so that Has can compare without regard to case.
  FFields.push_back({LowerAscii(name), std::move(text)});
}

void TMailHeaderWriter::AppendPhrase(std::vector<TPiece>& pieces, const std::string& utf8, bool breakBefore) {
  if (NeedsEncodedWords(utf8) || utf8.size() > kLongestWord) {
    for (const std::string& word : EncodedWords(utf8)) {
      pieces.push_back({" " + word, breakBefore});
      // Only the first word may force a new line; the ones after it break by width alone.
      breakBefore = false;
    }
    return;
  }
  // The quoted phrase is a single piece, so no fold can fall on a space inside the quotes.
  pieces.push_back({" " + QuotedString(utf8), breakBefore});
}

void TMailHeaderWriter::AddText(std::string_view name, std::u16string_view value) {
  const std::u16string clean = Clean(name, value);
  const std::string utf8 = ToUtf8(TrimSpaces(clean));
  // A value that is blank after cleaning produces no field at all, and no empty one.
  if (utf8.empty()) return;
  // Folds go only where one space stands alone between two words: readers unfold a fold with the
  // whitespace around it as one space, so a longer run must stay inside a line.
  std::vector<TPiece> pieces{{" "}};
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Looking at both neighbours stays in bounds, because the trimmed text neither begins nor ends
    // with a space. "a b  c" gives the pieces " a" and " b  c", the double space staying inside
    // the second.
    if (utf8[i] == ' ' && utf8[i - 1] != ' ' && utf8[i + 1] != ' ')
      pieces.push_back({" "});
    else
      pieces.back().text.push_back(utf8[i]);
  }
  const bool longPiece = std::any_of(pieces.begin(), pieces.end(), [](const TPiece& piece) {
    return piece.text.size() > kLongestWord;
  });
  // One non-ASCII character or one overlong piece has the whole value encoded, which also keeps
  // its spaces exactly as they are.
  if (NeedsEncodedWords(utf8) || longPiece) {
    pieces.clear();
    for (const std::string& word : EncodedWords(utf8)) pieces.push_back({" " + word});
  }
  AddFolded(name, pieces);
}

void TMailHeaderWriter::AddMailboxes(std::string_view name, const std::vector<TMailboxValue>& mailboxes) {
  std::vector<TPiece> pieces;
  for (const TMailboxValue& mailbox : mailboxes) {
    const std::u16string cleanName = Clean(name, mailbox.name);
    const std::u16string cleanAddress = Clean(name, mailbox.address);
    std::u16string_view displayName = TrimSpaces(cleanName);
    std::u16string_view address = TrimSpaces(cleanAddress);
    // The brackets go only when a valid address is inside; otherwise the text stays complete for
    // the fallback below.
    if (address.size() >= 2 && address.front() == u'<' && address.back() == u'>' &&
        IsAddrSpec(address.substr(1, address.size() - 2)))
      address = address.substr(1, address.size() - 2);
    if (displayName.empty() && address.empty()) continue;
    // The comma joins the last piece of the previous mailbox, so it is counted in that line's
    // width and no line begins with a comma.
    if (!pieces.empty()) pieces.back().text += ',';
    // Each mailbox after the first starts on a line of its own.
    const bool breakBefore = !pieces.empty();
    if (IsAddrSpec(address)) {
      const std::string addressText = "<" + ToUtf8(address) + ">";
      // A name that merely repeats the address is left out.
      if (displayName.empty() || displayName == address) {
        pieces.push_back({" " + addressText, breakBefore});
      } else {
        AppendPhrase(pieces, ToUtf8(displayName), breakBefore);
        pieces.push_back({" " + addressText});
      }
      continue;
    }
    // The invalid address is written as the phrase when there is no display name; next to a
    // display name it is left out, and the diagnostic is its only trace.
    if (!address.empty()) Note(TMailWriterDiagnosticKind::NotAMailbox, name);
    // The empty address after the name: without it some readers take a lone phrase for a local
    // part, and do not decode the encoded words in it.
    AppendPhrase(pieces, ToUtf8(displayName.empty() ? address : displayName), breakBefore);
    pieces.push_back({" <>"});
  }
  // Without a usable mailbox no field is stored, which CopyFields detects by comparing the number
  // of fields.
  if (!pieces.empty()) AddFolded(name, pieces);
}

void TMailHeaderWriter::AddDate(std::string_view name, std::int64_t unixSeconds) {
  const std::string date = InternetDateText(unixSeconds);
  if (!date.empty()) AddFolded(name, {{" " + date}});
}

void TMailHeaderWriter::AddMessageId(std::string_view name, std::u16string_view value) {
  const std::u16string clean = Clean(name, value);
  // A blank value is skipped silently; only text that is present but not an id is reported.
  if (TrimSpaces(clean).empty()) return;
  const std::string id = MessageIdText(clean);
  if (id.empty()) {
    Note(TMailWriterDiagnosticKind::InvalidMessageId, name);
    return;
  }
  AddFolded(name, {{" " + id}});
}

void TMailHeaderWriter::AddMessageIdList(std::string_view name, std::u16string_view value) {
  int invalid = 0;
  // The cleaned text is a temporary, which is enough because the ids come back as strings of their
  // own and not as views into it. Valid ids are written even when others in the list are refused.
  const std::vector<std::string> ids = MessageIdTexts(Clean(name, value), &invalid);
  if (invalid > 0) Note(TMailWriterDiagnosticKind::InvalidMessageId, name);
  std::vector<TPiece> pieces;
  for (const std::string& id : ids) pieces.push_back({" " + id});
  if (!pieces.empty()) AddFolded(name, pieces);
}

void TMailHeaderWriter::AddKeyword(std::string_view name, std::string_view value) {
  // A keyword with a character outside printable ASCII is not repaired: the field is left out,
  // without a diagnostic.
  if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= 32 && c < 127; })) return;
  AddFolded(name, {{" " + std::string(value)}});
}

namespace {

void AppendParameters(std::vector<std::string>& texts, std::u16string_view value, const TMailParameterValue& parameter) {
  // One parameter can yield several texts when its value is split into numbered sections.
  for (std::string& text : ParameterTexts(parameter.name, value, parameter.alwaysQuote)) texts.push_back(std::move(text));
}

}  // namespace

void TMailHeaderWriter::AddContentType(std::string_view mediaType, const std::vector<TMailParameterValue>& parameters) {
  std::string type(mediaType);
  if (!IsMediaType(type)) {
    Note(TMailWriterDiagnosticKind::InvalidMediaType, "Content-Type");
    type = "application/octet-stream";
  }
  std::vector<TPiece> pieces{{" " + type}};
  for (const TMailParameterValue& parameter : parameters) {
    // A parameter whose name is not a token is skipped, and the others are still written.
    if (!IsMimeToken(parameter.name)) continue;
    std::vector<std::string> texts;
    AppendParameters(texts, Clean("Content-Type", parameter.value), parameter);
    for (std::string& text : texts) {
      // The semicolon goes on the piece before, so that a fold falls behind it: "Content-Type:
      // text/plain;" and then " charset=utf-8".
      pieces.back().text += ';';
      pieces.push_back({" " + text});
    }
  }
  AddFolded("Content-Type", pieces);
}

void TMailHeaderWriter::AddContentDisposition(std::string_view disposition,
                                              const std::vector<TMailParameterValue>& parameters) {
  // An invalid disposition becomes "attachment", here without a diagnostic, unlike an invalid
  // media type.
  std::vector<TPiece> pieces{{" " + std::string(IsMimeToken(disposition) ? disposition : "attachment")}};
  for (const TMailParameterValue& parameter : parameters) {
    if (!IsMimeToken(parameter.name)) continue;
    std::vector<std::string> texts;
    AppendParameters(texts, Clean("Content-Disposition", parameter.value), parameter);
    for (std::string& text : texts) {
      pieces.back().text += ';';
      pieces.push_back({" " + text});
    }
  }
  AddFolded("Content-Disposition", pieces);
}

// Works in two passes: first the block is split into fields with their lines, then each field that
// keep accepts is written. The split has to finish first because a field's continuation lines
// decide how it is written.
void TMailHeaderWriter::CopyFields(std::u16string_view block,
                                   const std::function<bool(std::string_view lowerName)>& keep) {
  struct TCopied {
    std::string name;
    std::vector<std::u16string> lines;  // the value after the colon, then each continuation line
  };
  std::vector<TCopied> fields;
  bool current = false;  // the last line belongs to fields.back()
  // Expects a line that is not empty, since it reads front() at once; the caller leaves out empty
  // segments.
  const auto takeLine = [&](std::u16string_view line) {
    if (line.front() == u' ' || line.front() == u'\t') {
      // A continuation line needs an accepted field before it and something besides blanks in it;
      // otherwise it is dropped and noted.
      if (current && !TrimSpaces(CleanHeaderText(line)).empty())
        fields.back().lines.emplace_back(line);
      else
        Note(TMailWriterDiagnosticKind::TransportLineDropped, current ? fields.back().name : "");
      return;
    }
    const std::size_t colon = line.find(u':');
    // When there is no colon this is the whole line, which is dropped below. Blanks between the
    // name and the colon are removed, so "Subject : x" counts as Subject.
    std::u16string_view name = line.substr(0, colon);
    while (!name.empty() && (name.back() == u' ' || name.back() == u'\t')) name.remove_suffix(1);
    // Reset before the checks, so that continuation lines after a refused line are dropped with it
    // and not attached to the field before.
    current = false;
    if (colon == std::u16string_view::npos) {
      Note(TMailWriterDiagnosticKind::TransportLineDropped, "");
      return;
    }
    // A name with non-ASCII characters becomes empty here and so fails the name check that
    // follows.
    const std::string ascii = IsAscii(name) ? std::string(name.begin(), name.end()) : std::string();
    if (!IsHeaderFieldName(ascii)) {
      Note(TMailWriterDiagnosticKind::InvalidFieldName, "");
      return;
    }
    fields.push_back({ascii, {std::u16string(line.substr(colon + 1))}});
    current = true;
  };

  std::size_t at = 0;
  while (at < block.size()) {
    std::size_t end = block.find(u'\n', at);
    if (end == std::u16string_view::npos) end = block.size();
    std::u16string_view line = block.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
    if (line.empty()) {
      // Empty lines before the first accepted field are skipped; the first one after it ends the
      // header, and the rest of the block is not read.
      if (!fields.empty()) break;  // the end of the header block
      continue;
    }
    // A CR inside a line ends a line for some readers and not for others: split there, so no reader
    // sees a field the others do not.
    std::size_t from = 0;
    for (;;) {
      const std::size_t cr = line.find(u'\r', from);
      const std::u16string_view segment = line.substr(from, cr == std::u16string_view::npos ? line.npos : cr - from);
      // Two CRs in a row, or one at the start, leave an empty segment that takeLine could not
      // handle.
      if (!segment.empty()) takeLine(segment);
      if (cr == std::u16string_view::npos) break;
      Note(TMailWriterDiagnosticKind::BareCarriageReturn, current ? fields.back().name : "");
      from = cr + 1;
    }
  }

  for (const TCopied& field : fields) {
    if (!keep(LowerAscii(field.name))) continue;
    std::vector<std::u16string> lines;
    bool ascii = true;
    for (std::size_t i = 0; i < field.lines.size(); ++i) {
      // Tabs are kept, because a continuation line may begin with one and would otherwise not be
      // copied as it stood.
      std::u16string clean = Clean(field.name, field.lines[i], true);
      if (i > 0 && TrimSpaces(clean).empty()) continue;
      ascii = ascii && IsAscii(clean);
      lines.push_back(std::move(clean));
    }
    std::u16string unfolded;
    // Joining the lines without their breaks unfolds the value; each continuation keeps its own
    // leading blank as the separator.
    for (const auto& line : lines) unfolded += line;
    if (IsAddressField(LowerAscii(field.name))) {
      // Written again from the mailboxes the reader finds, so that every reader finds the same ones.
      TMailEMailAddressList list;
      DecodeAddressList(unfolded, list);
      std::vector<TMailboxValue> mailboxes;
      for (const auto& item : list) mailboxes.push_back({item.Name(), item.Address()});
      const std::size_t before = FFields.size();
      AddMailboxes(field.name, mailboxes);
      // Done when a field was written. A non-ASCII value without a mailbox is left out, as the
      // plain copy below handles ASCII only.
      if (FFields.size() != before || !ascii) continue;
      // No mailbox in it ("undisclosed-recipients:;"): copied as it stands.
    } else if (!ascii) {
      // Any other field with non-ASCII text is written as one text by AddText, which encodes and
      // folds it anew.
      AddText(field.name, DecodeHeaderWords(unfolded));
      continue;
    }
    std::string text = field.name + ":";
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (i > 0) text += "\r\n";
      // Going from 16 bits to one byte loses nothing, since only fields with ASCII lines get this
      // far.
      text += std::string(lines[i].begin(), lines[i].end());
    }
    // Stored without AddFolded to keep the folds of the block; the name was already checked when
    // the line was taken.
    FFields.push_back({LowerAscii(field.name), text + "\r\n"});
  }
}

bool TMailHeaderWriter::Has(std::string_view name) const {
  const std::string lower = LowerAscii(name);
  return std::any_of(FFields.begin(), FFields.end(), [&](const TField& field) { return field.lowerName == lower; });
}

std::string TMailHeaderWriter::Text() const {
  std::string text;
  // Each stored text ends with its own CR LF. The empty line that closes a header is not added
  // here, so the caller has to write it.
  for (const TField& field : FFields) text += field.text;
  return text;
}

}  // namespace ostrel::mail
