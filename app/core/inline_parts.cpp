/*
 * Finds the addresses in a piece of HTML that name parts of the same message, and loads, flags or
 * rewrites them. ForEachCandidate yields raw text ranges that might be addresses;
 * ForEachReferencedPart drops repeated ones and resolves the rest through FindInlinePart.
 * ReferencedInlineParts and NamedAttachmentsShownInline both build on that, so they agree on what
 * counts as a reference. The list from the former goes into ReplaceInlineReferences, which scans
 * the HTML with the same ForEachCandidate and matches by exact text. Nothing is kept between
 * calls.
 */
#include "app/core/inline_parts.h"

#include <algorithm>

#include "app/core/attachment_list.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::core {

namespace {

using mail::TMailMessagePart;

constexpr std::u16string_view kCid = u"cid:";

// The comma separates the entries of a srcset list, and the closing parenthesis ends an unquoted
// url(cid:...).
bool EndsCidAddress(char16_t c) {
  return c <= u' ' || c == u'"' || c == u'\'' || c == u'(' || c == u')' || c == u'<' || c == u'>' || c == u',';
}

// A "cid:" may start an address after these (or at the very start of the text).
bool MayPrecedeAddress(char16_t c) { return c <= u' ' || c == u'"' || c == u'\'' || c == u'(' || c == u'=' || c == u','; }

// Gives -1 for anything but a hex digit, which PercentDecoded uses as its test for a malformed
// escape.
int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// "%40" and the like decoded as bytes of UTF-8; anything malformed stays as written.
std::u16string PercentDecoded(std::u16string_view text) {
  if (text.find(u'%') == std::u16string_view::npos) return std::u16string(text);
  // Bytes are gathered first and decoded together at the end, because one character may be spread
  // over several escapes: "%C3%A4" is a single letter.
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so a trailing "%4" is copied as written.
    if (text[i] == u'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      bytes += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      bytes += mail::ToUtf8(text.substr(i, 1));
    }
  }
  return mail::FromUtf8(bytes);
}

// Trims outside and again inside the brackets, so " < logo@x > " gives "logo@x" and "<>" gives an
// empty view. The result points into the caller's text, which must outlive it.
std::u16string_view WithoutBrackets(std::u16string_view id) {
  id = mail::TrimView(id);
  if (id.size() >= 2 && id.front() == u'<' && id.back() == u'>') id = mail::TrimView(id.substr(1, id.size() - 2));
  return id;
}

// A text part has its body put back together from its lines, each ended by CR LF, the last one
// too. Any other part is taken to be an attachment and read through its load stream in blocks
// until a read gives 0.
std::string PartBytes(const TMailMessagePart& part) {
  if (const auto* text = dynamic_cast<const mail::TMailText*>(&part)) {
    std::string bytes;
    for (const auto& line : text->Body()) bytes += mail::ToUtf8(line) + "\r\n";
    return bytes;
  }
  // The static_cast relies on every part that is not a TMailText being a TMailAttachment; a
  // further kind of part would need its own branch before this line.
  auto& attachment = const_cast<mail::TMailAttachment&>(static_cast<const mail::TMailAttachment&>(part));
  mail::TMailStream& stream = attachment.OpenLoadStream();
  std::string bytes;
  char buffer[65536];
  while (const std::size_t count = stream.Read(buffer, sizeof buffer)) bytes.append(buffer, count);
  attachment.CloseLoadStream();
  return bytes;
}

std::u16string MediaType(const TMailMessagePart& part) {
  // Cuts at the first semicolon: "Image/PNG; name=x" becomes "image/png". Without a semicolon the
  // whole value is kept.
  std::u16string type = mail::LowerCase(mail::TrimView(part.ContentType().substr(0, part.ContentType().find(u';'))));
  return type.empty() ? u"application/octet-stream" : type;
}

// Whether the attribute whose value starts at `value` (after its quote, if any) is one that loads
// a picture: src, background, poster (the name before "=" and blanks, any letter case).
bool IsPictureAttribute(std::u16string_view html, std::size_t value) {
  // Walks backwards from the value over the quote, blanks, "=" and blanks again, then over the
  // letters of the name. For src = "a.png" it starts at the "a" and ends up with "src".
  std::size_t at = value;
  if (at > 0 && (html[at - 1] == u'"' || html[at - 1] == u'\'')) --at;
  while (at > 0 && html[at - 1] <= u' ') --at;
  if (at == 0 || html[at - 1] != u'=') return false;
  --at;
  while (at > 0 && html[at - 1] <= u' ') --at;
  std::size_t start = at;
  while (start > 0 && ((html[start - 1] >= u'a' && html[start - 1] <= u'z') ||
                       (html[start - 1] >= u'A' && html[start - 1] <= u'Z')))
    --start;
  const std::u16string_view name = html.substr(start, at - start);
  return mail::SameText(name, u"src") || mail::SameText(name, u"background") || mail::SameText(name, u"poster");
}

// Each "cid:" address of `html`, each quoted value, each unquoted src= value and each url(...)
// value, as [begin, end) ranges, with whether it stands where a picture is loaded (a src or
// background attribute, url()). A range may be visited more than once.
template <class Visit>
void ForEachCandidate(std::u16string_view html, Visit visit) {
  // Four passes run one after another over the whole text, so the ranges do not arrive in document
  // order. ReplaceInlineReferences sorts them for that reason.
  for (std::size_t at = mail::FindText(html, kCid); at != std::u16string_view::npos;
       at = mail::FindText(html, kCid, at + 1)) {
    if (at > 0 && !MayPrecedeAddress(html[at - 1])) continue;
    std::size_t end = at + kCid.size();
    while (end < html.size() && !EndsCidAddress(html[end])) ++end;
    // The picture flag does not matter for these addresses: FindInlinePart settles a "cid:"
    // reference before it looks at byFileName.
    if (end > at + kCid.size()) visit(at, end, true);
  }
  for (std::size_t at = 0; at < html.size(); ++at) {
    const char16_t quote = html[at];
    if (quote != u'"' && quote != u'\'') continue;
    const std::size_t end = html.find(quote, at + 1);
    if (end == std::u16string_view::npos) break;
    // Empty values and those of 2048 characters or more are passed over.
    if (end > at + 1 && end - at - 1 < 2048) visit(at + 1, end, IsPictureAttribute(html, at + 1));
    // Continues behind the closing quote, which would otherwise be taken as the opening quote of
    // the next value.
    at = end;
  }
  constexpr std::u16string_view kSrc = u"src=";
  for (std::size_t at = mail::FindText(html, kSrc); at != std::u16string_view::npos;
       at = mail::FindText(html, kSrc, at + 1)) {
    const std::size_t begin = at + kSrc.size();
    // Takes only unquoted values, since the pass above covers the quoted ones. The blank required
    // before "src=" keeps out longer names that merely end in it.
    if (at == 0 || html[at - 1] > u' ' || begin >= html.size() || html[begin] == u'"' || html[begin] == u'\'') continue;
    std::size_t end = begin;
    while (end < html.size() && html[end] > u' ' && html[end] != u'>' && end - begin < 2048) ++end;
    // In <img src=1.jpg/> the slash belongs to the end of the tag, so the value is "1.jpg".
    if (end > begin && html[end - 1] == u'/' && (end == html.size() || html[end] == u'>')) --end;
    if (end > begin) visit(begin, end, true);
  }
  constexpr std::u16string_view kUrl = u"url(";
  for (std::size_t at = mail::FindText(html, kUrl); at != std::u16string_view::npos;
       at = mail::FindText(html, kUrl, at + 1)) {
    std::size_t begin = at + kUrl.size();
    while (begin < html.size() && html[begin] == u' ') ++begin;
    char16_t close = u')';
    // For url('a.png') the quote becomes the end mark and is stepped over. The quoted pass has
    // already visited this range with the flag false, as no "=" stands before the quote; here it
    // is visited as a picture.
    if (begin < html.size() && (html[begin] == u'"' || html[begin] == u'\'')) close = html[begin++];
    std::size_t end = begin;
    while (end < html.size() && html[end] != close && html[end] != u'\n' && end - begin < 2048) ++end;
    // A value that meets a line feed, the length limit or the end of the text before its end mark
    // is dropped.
    if (end < html.size() && html[end] == close) {
      std::size_t valueEnd = end;
      while (valueEnd > begin && html[valueEnd - 1] == u' ') --valueEnd;
      if (valueEnd > begin) visit(begin, valueEnd, true);
    }
  }
}

}  // namespace

namespace {

// A relative address without a scheme, query or fragment: "1.jpg", "./image001.png". Such an
// address cannot name anything but a file beside the page, and a message has only its parts there.
bool IsBareFileReference(std::u16string_view reference) {
  if (reference.empty() || reference.front() == u'/' || reference.front() == u'#' || reference.front() == u'\\')
    return false;
  for (const char16_t c : reference) {
    if (c == u':' || c == u'?' || c == u'#' || c == u'\\' || c < u' ') return false;
  }
  return true;
}

// The part whose file name is `reference` (percent-decoded, "./" dropped); exactly first, else
// in any letter case. Null when none.
const TMailMessagePart* FindPartByFileName(const mail::TMailMessage& message, std::u16string_view reference) {
  std::u16string name = PercentDecoded(reference);
  while (name.size() > 2 && name[0] == u'.' && name[1] == u'/') name.erase(0, 2);
  // Tested after decoding, so "a%2Fb.png" counts as having a folder too. A lone "./" keeps its
  // slash in the loop above and ends here as well.
  if (name.empty() || name.find(u'/') != std::u16string::npos) return nullptr;
  const auto& parts = message.MessageParts();
  const TMailMessagePart* caseless = nullptr;
  for (int i = 0; i < parts.Count(); ++i) {
    const std::u16string_view own = mail::TrimView(parts[i].FileName());
    if (own.empty()) continue;
    if (own == name) return &parts[i];
    // Only the first caseless match is remembered, and the loop goes on because a later part may
    // still match exactly.
    if (caseless == nullptr && mail::SameText(own, name)) caseless = &parts[i];
  }
  return caseless;
}

}  // namespace

// Tries the Content-ID for "cid:" references and nothing else for them; other references go by
// Content-Location first and by file name last. The pointer returned refers to a part inside
// `message`.
const TMailMessagePart* FindInlinePart(const mail::TMailMessage& message, std::u16string_view reference,
                                       bool byFileName) {
  reference = mail::TrimView(reference);
  if (reference.empty()) return nullptr;
  const auto& parts = message.MessageParts();
  if (mail::StartsText(kCid, reference)) {
    const std::u16string id = PercentDecoded(reference.substr(kCid.size()));
    const std::u16string_view wanted = WithoutBrackets(id);
    // Without this, a bare "cid:" would equal the empty id of a part that has no Content-ID.
    if (wanted.empty()) return nullptr;
    const TMailMessagePart* caseless = nullptr;
    for (int i = 0; i < parts.Count(); ++i) {
      const std::u16string own = parts[i].ContentID();
      const std::u16string_view ownId = WithoutBrackets(own);
      if (ownId == wanted) return &parts[i];
      if (caseless == nullptr && mail::SameText(ownId, wanted)) caseless = &parts[i];
    }
    return caseless;
  }
  for (int i = 0; i < parts.Count(); ++i) {
    const std::u16string location = parts[i].ContentLocation();
    if (!mail::TrimView(location).empty() && mail::TrimView(location) == reference) return &parts[i];
  }
  if (byFileName && IsBareFileReference(reference)) return FindPartByFileName(message, reference);
  return nullptr;
}

namespace {

// Each distinct reference of `html` that names a part of `message`, with that part, in the order
// the references first appear.
template <class Found>
void ForEachReferencedPart(const mail::TMailMessage& message, std::u16string_view html, Found found) {
  // Holds the references that matched no part as well, so that a repeated one is not looked up
  // again.
  std::vector<std::u16string> tried;
  bool anyLocation = false;
  bool anyFileName = false;
  for (int i = 0; i < message.MessageParts().Count(); ++i) {
    anyLocation = anyLocation || !mail::TrimView(message.MessageParts()[i].ContentLocation()).empty();
    anyFileName = anyFileName || !mail::TrimView(message.MessageParts()[i].FileName()).empty();
  }
  ForEachCandidate(html, [&](std::size_t begin, std::size_t end, bool picture) {
    const std::u16string_view value = html.substr(begin, end - begin);
    // Skips the lookup where it could not succeed: the value is no "cid:" address, no part has a
    // location, and a file name match is ruled out because no part has one or no picture is loaded
    // here.
    if (!anyLocation && !(anyFileName && picture) && !mail::StartsText(kCid, value)) return;
    std::u16string reference(value);
    if (std::find(tried.begin(), tried.end(), reference) != tried.end()) return;
    tried.push_back(reference);
    if (const TMailMessagePart* part = FindInlinePart(message, reference, picture)) found(std::move(reference), *part);
  });
}

// The part's sender offers it as an attachment: its Content-Disposition is "attachment".
bool MarkedAsAttachment(const TMailMessagePart& part) {
  // The local string keeps the text alive for the view taken from it below. "attachment;
  // filename=x" is compared as "attachment".
  const std::u16string disposition = part.ContentDisposition();
  return mail::SameText(mail::TrimView(std::u16string_view(disposition).substr(0, disposition.find(u';'))),
                        u"attachment");
}

}  // namespace

std::vector<TInlinePart> ReferencedInlineParts(const mail::TMailMessage& message, std::u16string_view html) {
  std::vector<TInlinePart> found;
  ForEachReferencedPart(message, html, [&](std::u16string&& reference, const TMailMessagePart& part) {
    try {
      // The entry is complete before it is added, so a failure in PartBytes leaves `found` as it
      // was and the remaining references are still handled.
      found.push_back({std::move(reference), MediaType(part), PartBytes(part)});
    } catch (...) {
      // A part whose data is gone shows as a missing picture, like any other.
    }
  });
  return found;
}

std::vector<bool> NamedAttachmentsShownInline(const mail::TMailMessage& message, std::u16string_view html) {
  const std::vector<TNamedAttachment> named = NamedAttachments(message);
  std::vector<bool> shown(named.size(), false);
  if (html.empty() || named.empty()) return shown;
  ForEachReferencedPart(message, html, [&](std::u16string&&, const TMailMessagePart& part) {
    if (MarkedAsAttachment(part)) return;
    // Parts are compared by address, not by name, so two attachments with the same file name are
    // told apart.
    for (std::size_t i = 0; i < named.size(); ++i)
      if (named[i].attachment == &part) shown[i] = true;
  });
  return shown;
}

std::u16string ReplaceInlineReferences(std::u16string_view html, const std::vector<TInlinePart>& parts,
                                       std::u16string_view addressPrefix) {
  std::vector<std::u16string> addresses;
  for (std::size_t i = 0; i < parts.size(); ++i)
    addresses.push_back(std::u16string(addressPrefix) + mail::IntToText(static_cast<long long>(i)));
  return ReplaceInlineReferences(html, parts, addresses);
}

// `addresses` is indexed by part number without a check and needs an entry for each part.
std::u16string ReplaceInlineReferences(std::u16string_view html, const std::vector<TInlinePart>& parts,
                                       const std::vector<std::u16string>& addresses) {
  if (parts.empty()) return std::u16string(html);
  struct TReplacement { std::size_t begin, end, part; };
  std::vector<TReplacement> replacements;
  // The picture flag is ignored: a reference listed in `parts` is replaced in every candidate
  // range that equals it, in an href too.
  ForEachCandidate(html, [&](std::size_t begin, std::size_t end, bool) {
    const std::u16string_view value = html.substr(begin, end - begin);
    for (std::size_t i = 0; i < parts.size(); ++i) {
      // Compares the text as written, so "cid:a%40b" and "cid:a@b" are separate entries in `parts`
      // even when they name the same part.
      if (parts[i].reference == value) {
        replacements.push_back({begin, end, i});
        return;
      }
    }
  });
  std::sort(replacements.begin(), replacements.end(),
            [](const TReplacement& a, const TReplacement& b) { return a.begin < b.begin; });
  std::u16string out;
  out.reserve(html.size());
  // Everything before `copied` has already been written or replaced. In <img src="cid:a"> the
  // first and second pass both report the range 10 to 15; the first replacement moves `copied` to
  // 15, and the second, beginning at 10, is skipped.
  std::size_t copied = 0;
  for (const auto& r : replacements) {
    if (r.begin < copied) continue;  // a cid: address found again inside a quoted value
    out.append(html.substr(copied, r.begin - copied));
    out += addresses[r.part];
    copied = r.end;
  }
  out.append(html.substr(copied));
  return out;
}

}  // namespace ostrel::core
