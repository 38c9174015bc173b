#pragma once
// The message's own parts that its HTML shows inline: pictures named by "cid:" addresses (the
// part's Content-ID, with or without angle brackets, percent-encoded or not), by the part's
// Content-Location, or, where a picture is loaded (src, background, url()), by a bare file name
// that is the part's file name (<img src="1.jpg">, as Outlook 2003 writes pictures without a
// Content-ID). Parts are found anywhere in the message (nested multiparts included) and
// whatever their disposition; a message's HTML cannot name anything outside the message this way.

#include <string>
#include <string_view>
#include <vector>

#include "mail/model/message.h"

namespace ostrel::core {

struct TInlinePart {
  std::u16string reference;    // the address as the HTML writes it ("cid:logo@x" or a location)
  std::u16string contentType;  // the part's media type without parameters, "application/octet-stream" when none
  std::string bytes;           // the decoded data
};

// The part a reference names: `reference` is "cid:..." or a Content-Location value, or, with
// `byFileName`, a relative address without scheme, query or folder ("1.jpg", "./1.jpg") that is a
// part's file name (exactly, else in any letter case). Null when no part matches.
const mail::TMailMessagePart* FindInlinePart(const mail::TMailMessage& message, std::u16string_view reference,
                                             bool byFileName = false);

// Every distinct reference in `html` that names a part of `message`, with that part's data, in the
// order the references first appear. A part whose data cannot be read is left out.
std::vector<TInlinePart> ReferencedInlineParts(const mail::TMailMessage& message, std::u16string_view html);

// For each named attachment (the positions of attachment_list.h), whether `html` shows it inline:
// a reference of `html` names it, as ReferencedInlineParts finds them, and its sender did not mark
// it "Content-Disposition: attachment". A mail reader leaves such parts out of the attachments it
// offers beside the message; they stay in the message and in every attachment export.
std::vector<bool> NamedAttachmentsShownInline(const mail::TMailMessage& message, std::u16string_view html);

// `html` with every reference of `parts` replaced by `addressPrefix` followed by the part's
// position in `parts`. A "cid:" address is replaced wherever it stands (attributes, style sheets,
// srcset lists); a location only where it is a whole quoted or url(...) value.
std::u16string ReplaceInlineReferences(std::u16string_view html, const std::vector<TInlinePart>& parts,
                                       std::u16string_view addressPrefix);
// The same with address n of `addresses` for part n (as many addresses as parts).
std::u16string ReplaceInlineReferences(std::u16string_view html, const std::vector<TInlinePart>& parts,
                                       const std::vector<std::u16string>& addresses);

}  // namespace ostrel::core
