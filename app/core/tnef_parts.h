#pragma once
// Outlook often sends a message's attachments and formatted body inside a TNEF part (winmail.dat,
// application/ms-tnef). After a message is loaded, every attachment part whose decoded data is a
// TNEF stream is read, converted like a TNEF file, and what it holds joins the message:
//  - its attachments (files, pictures with their Content-IDs, embedded messages as message/rfc822
//    parts) are added after the message's own parts, so every view, export and the inspect command
//    see them as the message's attachments;
//  - its body (plain, HTML, or RTF turned into text and HTML) gives the texts the message lacks: its
//    HTML when the message has only a plain text (Outlook sends the formatted body in the TNEF part
//    and a plain version beside it), its plain text when the message has only HTML, both when it
//    has no text.
// The TNEF part itself stays where it was, named as before, so it can still be saved as it came.

#include "mail/model/message.h"

namespace ostrel::core {

// Expands the TNEF parts of a loaded message as described above; gives how many were expanded.
// A TNEF part that cannot be read or converted is left as it is (the message keeps loading).
int ExpandTnefParts(mail::TMailMessage& message);

}  // namespace ostrel::core
