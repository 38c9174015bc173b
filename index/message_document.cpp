/*
 * Gathers the searchable words of a message, its attachments and the messages attached to it into
 * one Xapian document. BuildMessageDocument picks the stemming language, then a DocumentWriter
 * goes through headers, body and attachments. An attached message takes the same path into the
 * same document, so its words find the outer message. One writer serves the whole tree and carries
 * the running total of attachment text. Exact terms for folders, identity and source file follow,
 * then the display data and the values; the indexer relies on the source signature among them to
 * tell current messages from stale ones.
 */
#include "index/message_document.h"

#include <algorithm>
#include <filesystem>

#include "app/core/attachment_list.h"
#include "app/core/message_texts.h"
#include "app/core/tnef_parts.h"
#include "index/attachment_text.h"
#include "index/html_text.h"
#include "index/text_folding.h"
#include "mail/model/attachment_memory.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::index {

namespace {

// Attachment text a message adds to the index at most, all attachments together.
constexpr std::size_t kMaxAttachmentTextPerMessage = 8 * 1024 * 1024;
// The outer message has depth 0. Attachments are opened as messages at depths 0, 1 and 2, so a
// message at depth 3 is still indexed but those attached to it are not.
constexpr int kMaxAttachedMessageDepth = 3;

// Letters outside A to Z stay as they are, which is enough for media types and file suffixes.
std::u16string LowerAscii(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower) {
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  }
  return lower;
}

std::string SplitPunctuation(std::string text) {
  for (char& c : text) {
    if (c == '.' || c == '@' || c == '-' || c == '_' || c == '+' || c == '/' || c == '\'' || c == ',' || c == '=') c = ' ';
  }
  return text;
}

// Drops the parameters, lowers the case and trims blanks: "Text/HTML ; charset=utf-8" gives
// "text/html". Without a semicolon, find returns npos and substr takes the whole text.
std::string MediaType(std::u16string_view contentType) {
  std::string type = mail::ToUtf8(LowerAscii(contentType.substr(0, contentType.find(u';'))));
  while (!type.empty() && (type.back() == ' ' || type.back() == '\t')) type.pop_back();
  while (!type.empty() && (type.front() == ' ' || type.front() == '\t')) type.erase(type.begin());
  return type;
}

// The data of an attachment kept in a temporary file.
std::string AttachmentBytes(mail::TMailAttachment& attachment) {
  mail::TMailMemoryStream stream;
  try {
    attachment.SaveToStream(stream);
  } catch (const std::exception&) {
    return {};
  }
  return stream.TakeData();
}

// Keeps a reference to the document, which therefore has to outlive the writer.
class DocumentWriter {
 public:
  DocumentWriter(Xapian::Document& document, const std::string& language) : FDocument(document) {
    FTerms.set_stemmer(Xapian::Stem(language));
    // STEM_SOME stores the words as written as well as their stems. Positions belong to the
    // unstemmed words, so phrases match exact forms.
    FTerms.set_stemming_strategy(Xapian::TermGenerator::STEM_SOME);
    // Chinese, Japanese and Korean text has no spaces between words, so it is cut into short
    // overlapping character groups instead.
    FTerms.set_flags(Xapian::TermGenerator::FLAG_CJK_NGRAM);
    FTerms.set_document(document);
  }

  // Words found by a plain query, with positions for phrases.
  void Free(std::u16string_view text) {
    if (text.empty()) return;
    FTerms.index_text(FoldForIndex(text));
    // Leaves a gap in the positions, so a phrase cannot match across the end of one text and the
    // start of the next.
    FTerms.increase_termpos();
  }
  // Words of a field: under its prefix (positions only where phrases are asked for) and as free text.
  void Field(std::u16string_view text, const char* termPrefix, bool positional, bool splitPunctuation) {
    if (text.empty()) return;
    std::string folded = FoldForIndex(text);
    if (splitPunctuation) folded = SplitPunctuation(std::move(folded));
    if (positional) FTerms.index_text(folded, 1, termPrefix);
    else FTerms.index_text_without_positions(folded, 1, termPrefix);
    // Indexed a second time without the prefix, so that a plain query finds the words of a field
    // too.
    FTerms.index_text(folded);
    FTerms.increase_termpos();
  }
  void Boolean(const std::string& term) { FDocument.add_boolean_term(LimitTerm(term)); }

  void Addresses(const mail::TMailEMailAddressList& list, const char* termPrefix) {
    for (int i = 0; i < list.Count(); ++i) {
      const auto& item = list.Items(i);
      Field(item.Name(), termPrefix, false, false);
      Field(item.Address(), termPrefix, false, true);
      if (!item.Address().empty()) {
        // The words above match parts of an address; this term matches the whole one. The field's
        // prefix is part of it, which keeps a sender apart from a recipient with the same address.
        Boolean(std::string(prefix::kAddress) + termPrefix + Xapian::Unicode::tolower(FoldForIndex(item.Address())));
      }
    }
  }

  void Message(const mail::TMailMessage& message, int depth) {
    Field(message.Subject(), prefix::kSubject, true, false);
    Addresses(message.FromList(), prefix::kFrom);
    Addresses(message.Recipients(), prefix::kTo);
    Addresses(message.CCList(), prefix::kTo);
    Addresses(message.BccList(), prefix::kTo);
    Body(message);
    Attachments(message, depth);
  }

  // Shared by the outer message and all messages attached to it, so the limit holds for the
  // document and does not start again at each level.
  std::size_t attachmentText = 0;

 private:
  // Every text part's text: the plain ones, or the HTML ones as text when no plain part has text
  // (an alternative gives its text once). A message without parts: its own Body.
  void Body(const mail::TMailMessage& message) {
    std::u16string plain;
    std::u16string html;
    const auto& parts = message.MessageParts();
    for (int i = 0; i < parts.Count(); ++i) {
      const auto& part = parts[i];
      if (part.PartType() != mail::mptText) continue;
      const auto& text = static_cast<const mail::TMailText&>(part);
      if (text.FileCopy()) continue;  // a named text file: read as an attachment
      const std::string type = MediaType(part.ContentType());
      // Anything but HTML counts as plain text, including a part without a content type.
      std::u16string& target = type == "text/html" ? html : plain;
      for (int line = 0; line < text.Body().Count(); ++line) {
        target += text.Body()[line];
        target += u'\n';
      }
    }
    // A plain part made of blanks alone does not count as text; otherwise it would hide the HTML
    // part beside it.
    if (plain.find_first_not_of(u" \t\r\n") == std::u16string::npos) {
      plain = html.empty() ? std::u16string() : HtmlToText(html);
    }
    if (plain.find_first_not_of(u" \t\r\n") == std::u16string::npos) {
      plain = core::MessagePlainText(message);
      if (plain.find_first_not_of(u" \t\r\n") == std::u16string::npos) plain = HtmlToText(core::MessageHtmlText(message));
    }
    Free(plain);
  }

  void Attachments(const mail::TMailMessage& message, int depth) {
    const auto named = core::NamedAttachments(message);
    std::vector<const mail::TMailAttachment*> seen;
    for (const auto& attachment : named) {
      // Remembered by address, so that the second loop does not index the same attachment again.
      seen.push_back(attachment.attachment);
      Boolean(std::string(prefix::kFlag) + "attachment");
      Field(attachment.caption, prefix::kAttachment, false, true);
      Content(*attachment.attachment, attachment.caption, depth);
    }
    // Attached messages without a file name are part of the message too.
    const auto& parts = message.MessageParts();
    for (int i = 0; i < parts.Count(); ++i) {
      auto& part = parts[i];
      if (part.PartType() != mail::mptAttachment) continue;
      auto& attachment = static_cast<mail::TMailAttachment&>(part);
      if (std::find(seen.begin(), seen.end(), &attachment) != seen.end()) continue;
      if (MediaType(part.ContentType()) == "message/rfc822") Content(attachment, {}, depth);
    }
  }

  void Content(mail::TMailAttachment& attachment, std::u16string_view name, int depth) {
    // Tested before the data is fetched, so once the limit is reached further attachments cost no
    // reading.
    if (attachmentText >= kMaxAttachmentTextPerMessage) return;
    const std::u16string contentType = attachment.ContentType();
    const std::string type = MediaType(contentType);
    const bool isMessage = type == "message/rfc822" || EndsText(name, u".eml");
    // Pictures, sound and film carry no words: their data is not even looked at.
    if (type.starts_with("image/") || type.starts_with("audio/") || type.starts_with("video/")) return;
    // Declared outside the branch because `bytes` may point into it until the end of the method.
    std::string copy;
    std::string_view bytes;
    if (const auto* memory = dynamic_cast<const mail::TMailAttachmentMemory*>(&attachment)) {
      bytes = memory->Data();
    } else {
      copy = AttachmentBytes(attachment);
      bytes = copy;
    }
    if (bytes.empty()) return;
    if (isMessage) {
      if (depth >= kMaxAttachedMessageDepth) return;
      mail::TMailMessage attached;
      try {
        mail::TMailMemoryStream stream{std::string(bytes)};
        attached.LoadFromStream(stream, false);
        core::ExpandTnefParts(attached);
      } catch (const std::exception&) {
        // What was read before the error still counts.
      }
      // Adds to the same document and the same total. It also runs after a failed load, with
      // whatever parts `attached` received.
      Message(attached, depth + 1);
      return;
    }
    const std::u16string text = AttachmentText(contentType, name, attachment.CharSet(), bytes);
    // The body of an attached message is not counted, since that branch has returned by now; files
    // inside it are, through their own calls.
    attachmentText += text.size();
    Free(text);
  }

  // `suffix` must be given in lower case, as only `text` is lowered.
  static bool EndsText(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && LowerAscii(text.substr(text.size() - suffix.size())) == suffix;
  }

  Xapian::Document& FDocument;
  Xapian::TermGenerator FTerms;
};

// Xapian throws for a language it does not know and gives a stemmer that does nothing for "none";
// both count as having no stemmer.
bool HasStemmer(const std::string& language) {
  try {
    return !Xapian::Stem(language).is_none();
  } catch (const Xapian::Error&) {
    return false;
  }
}

}  // namespace

std::string StemmingLanguage(const mail::TMailMessage& message) {
  const std::u16string value = message.Headers().GetValue(u"Content-Language");
  std::string primary;
  // Blanks before the first letter are skipped, and anything but a letter ends the tag after that:
  // " de-CH" gives "de".
  for (const char16_t c : value) {
    if (c >= u'A' && c <= u'Z') primary += static_cast<char>(c + 32);
    else if (c >= u'a' && c <= u'z') primary += static_cast<char>(c);
    else if (!primary.empty() || (c != u' ' && c != u'\t')) break;
  }
  // Longer or shorter tags fall back to English even if Xapian would accept them, such as
  // "german".
  if (primary.size() == 2 && HasStemmer(primary)) return primary;
  return "english";
}

// Names come outermost first and repeated ones are kept. The file's own name is not among them, as
// the path is cut to its parent.
std::vector<std::string> FolderNamesOf(const IndexedReference& reference) {
  std::vector<std::string> names;
  const std::filesystem::path parent = std::filesystem::path(reference.path).parent_path();
  for (const auto& component : parent) {
    const std::string name = component.string();
    if (name.empty() || name == "/") continue;
    if (reference.kind == SourceKind::Maildir && (name == "cur" || name == "new")) continue;
    // Holds for any directory with a leading dot, whatever the source kind. "." and names that
    // start with ".." are left whole.
    if (name.size() > 1 && name[0] == '.' && name[1] != '.') {
      // Maildir++: ".Lists.Work" is the folder Work inside Lists.
      std::size_t start = 1;
      // For ".Lists.Work" the first round takes positions 1 to 5, the second 7 to 10, and then
      // start is 12, past the size of 11. Empty pieces, as between two dots, are dropped.
      while (start <= name.size()) {
        std::size_t end = name.find('.', start);
        if (end == std::string::npos) end = name.size();
        if (end > start) names.push_back(name.substr(start, end - start));
        start = end + 1;
      }
      continue;
    }
    names.push_back(name);
  }
  if (reference.kind == SourceKind::Pst) {
    // "Inbox/Projects#7": the folders before the last "#".
    const std::size_t hash = reference.item.rfind('#');
    if (hash != std::string::npos) {
      const std::string folders = reference.item.substr(0, hash);
      std::size_t start = 0;
      while (start <= folders.size()) {
        std::size_t end = folders.find('/', start);
        if (end == std::string::npos) end = folders.size();
        if (end > start) names.push_back(folders.substr(start, end - start));
        start = end + 1;
      }
    }
  }
  return names;
}

Xapian::Document BuildMessageDocument(const mail::TMailMessage& message, const MessageContext& context) {
  Xapian::Document document;
  const std::string language = StemmingLanguage(message);
  DocumentWriter writer(document, language);
  writer.Message(message, 0);
  for (const std::string& folder : context.folders) {
    writer.Boolean(std::string(prefix::kFolder) + Xapian::Unicode::tolower(FoldForIndex(std::string_view(folder))));
  }
  writer.Boolean(IdentityTerm(context.reference));
  writer.Boolean(GroupTerm(context.reference.path));
  writer.Boolean(std::string(prefix::kLanguage) + language);

  IndexedMessage data;
  data.reference = context.reference;
  data.date = message.Date();
  data.size = context.size;
  const auto& from = message.FromList();
  if (from.Count() > 0) {
    const auto& item = from.Items(0);
    data.from = mail::ToUtf8(item.Name().empty() ? item.Address() : item.Name() + u" <" + item.Address() + u">");
  }
  data.subject = mail::ToUtf8(message.Subject());
  document.set_data(MessageData(data));
  // Values are compared as byte strings; this encoding makes their order follow the numbers, where
  // plain decimal text would put 10 before 9.
  document.add_value(slot::kDate, Xapian::sortable_serialise(message.Date()));
  document.add_value(slot::kSize, Xapian::sortable_serialise(static_cast<double>(context.size)));
  document.add_value(slot::kSource, context.sourceSignature);
  return document;
}

}  // namespace ostrel::index
