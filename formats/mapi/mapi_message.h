#pragma once
// The one conversion of an Outlook item into an Internet message (RFC 5322 headers and MIME parts),
// shared by the .msg, TNEF and PST readers. The result is what the message reader reads, and what
// "Save as .eml" writes.
//
// - Headers: the item's transport headers, when it has them, are the truth for every field they
//   carry (their MIME fields are replaced by the converted structure's; they are copied line by line
//   through the writer's rules); the fields they lack come
//   from the item's properties: From (an Exchange address falls back to the SMTP address
//   properties and what mapi_text.h finds, else the display name alone), To/Cc/Bcc from the
//   recipient table, Subject, Date (submit time, else delivery, else creation time), Message-ID,
//   In-Reply-To, References, Importance, and X-Message-Class with the item's class.
// - Text: ANSI strings in the item's code page, Unicode ones as UTF-16; every text part is written
//   as UTF-8 quoted-printable. The HTML body is decoded in the item's Internet code page. When the
//   item lacks a plain or an HTML body and has a compressed RTF one, the HTML or text that RTF
//   encapsulates fills the gap; a body written as RTF gives the HTML (with its colours, sizes,
//   lists, tables and links) and, when missing, the text, through the RTF converter, and the RTF
//   itself is kept as an application/rtf form between them in the multipart/alternative.
// - Structure: multipart/mixed around the bodies and the attachments; plain and HTML bodies as
//   multipart/alternative; attachments the HTML refers to by "cid:" beside it in multipart/related.
//   Attached items become message/rfc822 parts, converted the same way, to any depth.
// - Other item classes (appointments, meeting requests, tasks, contacts, sticky notes): their key
//   fields as a short block at the top of the text and the HTML; a contact also carries its vCard
//   (NAME.vcf, vcard_writer.h) and an appointment or meeting its iCalendar object (SUBJECT.ics,
//   icalendar_writer.h) as an attached file.
// - Signed and encrypted items (IPM.Note.SMIME*) store the whole MIME message in their one
//   attachment: that message is the result, byte for byte, below the item's own header fields.

#include <string>

#include "formats/mapi/mapi_item.h"
#include "mail/writer/writer_diagnostics.h"

namespace ostrel::formats {

// Every header field and part is written by the mail writer (mail/writer): values are never copied
// into the text as they stand. What it replaced or left out (control characters, an address that is
// not one mailbox, an invalid media type ...) is appended to `diagnostics` when that is given.
std::string MapiItemToInternetMessage(const TMapiItem& item, mail::TMailWriterDiagnostics* diagnostics = nullptr);

}  // namespace ostrel::formats
