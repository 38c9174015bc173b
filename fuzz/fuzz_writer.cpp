// The mail writer, round trip: header fields and parts written from fuzzed values (names, addresses,
// a subject, Message-IDs, a file name, a media type, a block of transport headers) are read back by
// the message reader to the values given, after the writer's documented replacements. Also checks
// that the written text is well-formed: CR LF line ends only, no NUL, no whitespace-only header line,
// only ASCII.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "mail/addresses/address_list.h"
#include "mail/addresses/text_trimming.h"
#include "mail/model/message.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"
#include "mail/writer/header_values.h"
#include "mail/writer/header_writer.h"
#include "mail/writer/mime_writer.h"

using namespace ostrel::mail;

namespace {

// A failed check names itself before the abort, so that a finding says which value did not come back.
#define Check(condition)                                                         \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "fuzz_writer: check failed (line %d): %s\n", __LINE__, #condition); \
      std::abort();                                                             \
    }                                                                           \
  } while (false)

// The values a field is given, separated by U+001E (which the writer would replace anyway).
std::vector<std::u16string> Values(const std::u16string& text, std::size_t count) {
  std::vector<std::u16string> values;
  std::size_t at = 0;
  while (values.size() + 1 < count) {
    const std::size_t end = text.find(u'\x1E', at);
    if (end == std::u16string::npos) break;
    values.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  values.push_back(text.substr(std::min(at, text.size())));
  values.resize(count);
  return values;
}

std::u16string Clean(std::u16string_view value) { return std::u16string(TrimSpaces(CleanHeaderText(value))); }

// What the reader gives for a mailbox the writer wrote from (name, address).
std::pair<std::u16string, std::u16string> Expected(const TMailboxValue& mailbox) {
  std::u16string name = Clean(mailbox.name);
  std::u16string address = Clean(mailbox.address);
  if (address.size() >= 2 && address.front() == u'<' && address.back() == u'>' &&
      IsAddrSpec(std::u16string_view(address).substr(1, address.size() - 2)))
    address = address.substr(1, address.size() - 2);
  // The reader takes the quotes off a name that is one quoted string, or starts with an unclosed one.
  if (IsAddrSpec(address)) return {name == address ? u"" : StripOuterQuotes(name), address};
  return {StripOuterQuotes(name.empty() ? address : name), u""};
}

void WellFormed(const std::string& text) {
  std::size_t at = 0;
  bool inHeader = true;
  while (at < text.size()) {
    const std::size_t end = text.find("\r\n", at);
    Check(end != std::string::npos);
    const std::string_view line(text.data() + at, end - at);
    for (char c : line) Check(c != '\r' && c != '\n' && c != '\0' && static_cast<unsigned char>(c) < 0x80);
    if (line.empty()) inHeader = false;
    if (inHeader) Check(line.find_first_not_of(" \t") != std::string_view::npos);
    at = end + 2;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 4096) return 0;
  const auto v = Values(ostrel::fuzz::FuzzText(data, size), 9);
  const std::u16string& subject = v[0];
  const std::vector<TMailboxValue> from{{v[1], v[2]}};
  const std::vector<TMailboxValue> to{{v[1], v[2]}, {v[3], v[4]}};
  const std::u16string& messageId = v[5];
  const std::u16string& fileName = v[6];
  const std::string mediaType = ToUtf8(v[7]);
  const std::u16string& transport = v[8];

  TMailHeaderWriter headers;
  headers.CopyFields(transport, [](std::string_view name) {
    return name.starts_with("x-") && name != "x-message-class";
  });
  headers.AddText("Subject", subject);
  headers.AddMailboxes("From", from);
  headers.AddMailboxes("To", to);
  headers.AddMessageId("Message-ID", messageId);
  headers.AddKeyword("MIME-Version", "1.0");
  TMailHeaderWriter file;
  file.AddContentType(mediaType.starts_with("multipart/") || mediaType.starts_with("message/") ? "" : mediaType);
  file.AddContentDisposition("attachment", {{"filename", fileName, true}});
  file.AddKeyword("Content-Transfer-Encoding", "base64");
  const std::string fileBytes = ToUtf8(transport);
  const std::string text = headers.Text() +
                           MultipartEntity("mixed", {TextEntity("plain", ToUtf8(subject)),
                                                     MimeEntity(file, Base64Lines(fileBytes))});
  WellFormed(text);

  TMailMessage message;
  TMailMemoryStream stream(text);
  message.LoadFromStream(stream, false);

  Check(message.Subject() == Clean(subject));
  const auto compare = [](const TMailEMailAddressList& list, const std::vector<TMailboxValue>& values) {
    std::vector<std::pair<std::u16string, std::u16string>> expected;
    for (const auto& value : values) {
      auto item = Expected(value);
      if (!item.first.empty() || !item.second.empty()) expected.push_back(std::move(item));
    }
    Check(list.Count() == static_cast<int>(expected.size()));
    for (int i = 0; i < list.Count(); ++i) {
      Check(list.Items(i).Name() == expected[i].first);
      Check(list.Items(i).Address() == expected[i].second);
    }
  };
  compare(message.FromList(), from);
  compare(message.Recipients(), to);
  const std::string id = MessageIdText(CleanHeaderText(messageId));
  Check(ToUtf8(message.MsgId()) == id);

  Check(message.MessageParts().Count() == 2);
  auto* attachment = dynamic_cast<TMailAttachment*>(&message.MessageParts()[1]);
  Check(attachment != nullptr);
  TMailMemoryStream saved;
  attachment->SaveToStream(saved);
  Check(saved.TakeData() == fileBytes);
  return 0;
}
