// ostrel-cli inspect: loads each file as the window does and prints what the reader found.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "app/core/header_fields.h"
#include "app/core/attachment_list.h"
#include "app/core/message_texts.h"
#include "app/core/sha256.h"
#include "cli/commands.h"
#include "cli/date_text.h"
#include "cli/json_writer.h"
#include "app/core/ordered_workers.h"
#include "cli/batch_options.h"
#include "cli/command_line.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "mail/model/attachment_file.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

// A message's report is a few lines of text: 32 of them per job may wait behind a large message.
constexpr std::size_t kResultsPerJob = 32;

using namespace ostrel::mail;

constexpr const char* kInspectDescription =
    "Loads each message and prints its subject, addresses, date, the tree of its parts with content\n"
    "types, file names and sizes, and the number of body lines. The files a TNEF part (winmail.dat)\n"
    "of a message holds are listed under it. Each thing the reader tolerated in a message (a padded\n"
    "boundary, mixed line breaks ...) is listed as a note, or in the \"diagnostics\" array in JSON.\n"
    "With --json the output is one JSON array with an object per message, whatever was given; with\n"
    "--jsonl it is one JSON object per line.\n"
    "Messages are read in parallel; the output is the same as when they are read one by one, in list\n"
    "order. A summary is shown on stderr at the end.\n";
constexpr const char* kInspectStatus =
    "Exit status: 0 when every message loaded, 1 when a load failed, 2 for a usage error.\n";

const char* PriorityName(TMailMessagePriority priority) {
  switch (priority) {
    case mpHighest: return "mpHighest";
    case mpHigh: return "mpHigh";
    case mpNormal: return "mpNormal";
    case mpLow: return "mpLow";
    case mpLowest: return "mpLowest";
  }
  return "mpNormal";
}

const char* EncodingName(TMailMessageEncoding encoding) {
  switch (encoding) {
    case meDefault: return "meDefault";
    case meMIME: return "meMIME";
    case mePlainText: return "mePlainText";
  }
  return "meDefault";
}

struct AttachmentData {
  long long size = 0;
  std::string sha256;
  bool readable = false;
  bool textFile = false;  // a text part that the Attachments list offers as a file too
};

AttachmentData ReadAttachmentData(TMailAttachment& attachment) {
  AttachmentData data;
  try {
    TMailStream& stream = attachment.OpenLoadStream();
    core::Sha256 hash;
    constexpr std::size_t kBlockSize = 64 * 1024;
    const std::unique_ptr<char[]> block(new char[kBlockSize]);  // no need to clear it
    for (;;) {
      const std::size_t n = stream.Read(block.get(), kBlockSize);
      if (n == 0) break;
      hash.Update(block.get(), n);
      data.size += static_cast<long long>(n);
    }
    attachment.CloseLoadStream();
    const auto digest = hash.Finish();
    data.sha256 = core::ToHex(digest.data(), digest.size());
    data.readable = true;
  } catch (const std::exception&) {
    attachment.CloseLoadStream();
  }
  return data;
}


void WriteLines(JsonWriter& json, const TMailStringList& lines) {
  json.BeginArray();
  for (const auto& line : lines) json.String(line);
  json.EndArray();
}

void WriteAddress(JsonWriter& json, const TMailEMailAddressItem& item) {
  json.BeginObject().Key("name").String(core::DisplayName(item.Name())).Key("address").String(item.Address()).EndObject();
}

void WriteAddressList(JsonWriter& json, const TMailEMailAddressList& list) {
  json.BeginArray();
  for (int i = 0; i < list.Count(); ++i) WriteAddress(json, list.Items(i));
  json.EndArray();
}

// Size and hash of every attachment part, by part index, worked out with the message's load.
using TAttachmentsData = std::vector<AttachmentData>;

TAttachmentsData ReadAttachmentsData(TMailMessage& message) {
  TAttachmentsData data(static_cast<std::size_t>(message.MessageParts().Count()));
  for (int i = 0; i < message.MessageParts().Count(); ++i)
    if (auto* attachment = dynamic_cast<TMailAttachment*>(&message.MessageParts()[i]))
      data[static_cast<std::size_t>(i)] = ReadAttachmentData(*attachment);
  for (const auto& named : core::NamedAttachments(message)) {
    if (named.part < 0 || dynamic_cast<TMailText*>(&message.MessageParts()[named.part]) == nullptr) continue;
    AttachmentData& entry = data[static_cast<std::size_t>(named.part)];
    entry = ReadAttachmentData(*named.attachment);
    entry.textFile = true;
  }
  return data;
}

void WriteMessageJson(JsonWriter& json, const std::string& file, TMailMessage& message, const std::string* error,
                      const TAttachmentsData& attachments) {
  json.BeginObject();
  json.Key("file").Utf8String(file);
  json.Key("error");
  if (error != nullptr) json.Utf8String(*error);
  else json.Null();
  json.Key("headers");
  WriteLines(json, message.Headers());
  json.Key("body");
  WriteLines(json, message.Body());
  json.Key("contentType").String(message.ContentType());
  json.Key("charSet").String(message.CharSet());
  json.Key("contentTransferEncoding").String(message.ContentTransferEncoding());
  json.Key("contentDisposition").String(message.ContentDisposition());
  json.Key("subject").String(message.Subject());
  json.Key("msgId").String(message.MsgId());
  json.Key("inReplyTo").String(message.InReplyTo());
  json.Key("references").String(message.References());
  json.Key("organization").String(message.Organization());
  json.Key("newsGroups");
  WriteLines(json, message.NewsGroups());
  json.Key("from");
  WriteAddressList(json, message.FromList());
  json.Key("to");
  WriteAddressList(json, message.Recipients());
  json.Key("cc");
  WriteAddressList(json, message.CCList());
  json.Key("bcc");
  WriteAddressList(json, message.BccList());
  json.Key("replyTo");
  WriteAddressList(json, message.ReplyTo());
  json.Key("sender");
  WriteAddress(json, message.Sender());
  json.Key("receiptRecipient");
  WriteAddress(json, message.ReceiptRecipient());
  json.Key("date").Number(message.Date());
  json.Key("priority").Utf8String(PriorityName(message.Priority()));
  json.Key("encoding").Utf8String(EncodingName(message.Encoding()));
  json.Key("isMsgSinglePartMime").Boolean(message.IsMsgSinglePartMime());
  json.Key("boundaries").BeginArray();
  for (int i = 0; i < message.MIMEBoundary().Count(); ++i) {
    json.BeginObject()
        .Key("boundary")
        .String(message.MIMEBoundary().BoundaryAt(i))
        .Key("parentPart")
        .Integer(message.MIMEBoundary().ParentPartAt(i))
        .EndObject();
  }
  json.EndArray();
  json.Key("parts").BeginArray();
  TMailMessageParts& parts = message.MessageParts();
  for (int i = 0; i < parts.Count(); ++i) {
    TMailMessagePart& part = parts[i];
    auto* text = dynamic_cast<TMailText*>(&part);
    json.BeginObject();
    json.Key("index").Integer(i);
    json.Key("kind").Utf8String(text != nullptr ? "text" : "attachment");
    json.Key("contentType").String(part.ContentType());
    json.Key("charSet").String(part.CharSet());
    json.Key("name").String(part.Name());
    json.Key("fileName").String(part.FileName());
    json.Key("contentTransfer").String(part.ContentTransfer());
    json.Key("contentDisposition").String(part.ContentDisposition());
    json.Key("contentID").String(part.ContentID());
    json.Key("contentLocation").String(part.ContentLocation());
    json.Key("contentDescription").String(part.ContentDescription());
    json.Key("parentPart").Integer(part.ParentPart());
    json.Key("extraHeaders");
    WriteLines(json, part.ExtraHeaders());
    const AttachmentData& data = attachments[static_cast<std::size_t>(i)];
    if (text != nullptr) {
      json.Key("body");
      WriteLines(json, text->Body());
    }
    if (text != nullptr && data.textFile) json.Key("alsoAttachment").Boolean(true);
    if (text == nullptr ? dynamic_cast<TMailAttachment*>(&part) != nullptr : data.textFile) {
      json.Key("size").Integer(data.size);
      json.Key("sha256");
      if (data.readable) json.Utf8String(data.sha256);
      else json.Null();
    }
    json.EndObject();
  }
  json.EndArray();
  json.Key("diagnostics").BeginArray();
  for (const auto& item : message.Diagnostics().Items()) {
    json.BeginObject()
        .Key("kind")
        .Utf8String(std::string(DiagnosticKindName(item.kind)))
        .Key("part")
        .Integer(item.part)
        .Key("line")
        .Integer(item.line)
        .EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// The list as the reader writes it; with display names decoded when an encoded word was left in one.
std::string Summary(const TMailEMailAddressList& list) {
  bool encodedName = false;
  for (int i = 0; i < list.Count() && !encodedName; ++i) encodedName = core::DisplayName(list.Items(i).Name()) != list.Items(i).Name();
  if (!encodedName) return TerminalText(ToUtf8(list.EMailAddresses()));
  std::u16string line;
  for (int i = 0; i < list.Count(); ++i) {
    if (i > 0) line += u", ";
    line += core::AddressDisplayText(list.Items(i));
  }
  return TerminalText(ToUtf8(line));
}

// The text form: every value from the message or the file system goes through TerminalText.
void PrintMessageText(const std::string& file, TMailMessage& message, const std::string* error,
                      const TAttachmentsData& attachments) {
  std::printf("== %s\n", TerminalText(file).c_str());
  if (error != nullptr) std::printf("Error:   %s\n", TerminalText(*error).c_str());
  std::printf("Subject: %s\n", TerminalText(ToUtf8(message.Subject())).c_str());
  std::printf("From:    %s\n", Summary(message.FromList()).c_str());
  std::printf("To:      %s\n", Summary(message.Recipients()).c_str());
  if (message.CCList().Count() > 0) std::printf("Cc:      %s\n", Summary(message.CCList()).c_str());
  std::printf("Date:    %s\n", DateText(message.Date()).c_str());
  std::printf("Type:    %s%s%s\n", TerminalText(ToUtf8(message.ContentType())).c_str(),
              message.CharSet().empty() ? "" : "; charset=", TerminalText(ToUtf8(message.CharSet())).c_str());
  TMailMessageParts& parts = message.MessageParts();
  std::printf("Parts:   %d\n", parts.Count());
  for (int i = 0; i < parts.Count(); ++i) {
    TMailMessagePart& part = parts[i];
    int depth = 0;
    for (int parent = part.ParentPart(); parent >= 0 && parent < parts.Count() && depth < 64;
         parent = parts[parent].ParentPart())
      ++depth;
    std::string line(static_cast<std::size_t>(2 + depth * 2), ' ');
    line += "[" + std::to_string(i) + "] " +
            TerminalText(ToUtf8(part.ContentType().empty() ? u"(no type)" : part.ContentType()));
    if (auto* text = dynamic_cast<TMailText*>(&part)) {
      line += ", text, " + std::to_string(text->Body().Count()) + " lines";
      if (const AttachmentData& data = attachments[static_cast<std::size_t>(i)]; data.textFile)
        line += ", also attachment \"" + TerminalText(ToUtf8(part.FileName())) + "\", " + std::to_string(data.size) +
                " bytes";
    } else if (dynamic_cast<TMailAttachment*>(&part) != nullptr) {
      const AttachmentData& data = attachments[static_cast<std::size_t>(i)];
      line += ", attachment";
      if (!part.FileName().empty()) line += " \"" + TerminalText(ToUtf8(part.FileName())) + "\"";
      line += ", " + std::to_string(data.size) + " bytes";
    }
    std::printf("%s\n", line.c_str());
  }
  std::printf("Body:    %d lines\n", message.Body().Count());
  for (const auto& item : message.Diagnostics().Items())
    std::printf("Note:    %s\n", DiagnosticText(item).c_str());
  std::printf("\n");
}

// One file as a worker read it: the loaded message (empty when the load failed), the reader's error,
// and its attachments' sizes and hashes.
struct TInspected {
  std::unique_ptr<TMailMessage> message;
  std::string error;
  bool failed = false;
  TAttachmentsData attachments;
};

TInspected Inspect(const core::TMessageRef& ref) {
  TInspected inspected;
  inspected.message = std::make_unique<TMailMessage>();
  try {
    core::LoadMessageInto(*inspected.message, ref);
  } catch (const std::exception& exception) {
    inspected.error = exception.what();
    inspected.failed = true;
  }
  inspected.attachments = ReadAttachmentsData(*inspected.message);
  return inspected;
}

}  // namespace

int RunInspectCommand(const Arguments& arguments) {
  bool asJson = false;
  bool asJsonLines = false;
  TBatchOptions batch;
  TCommandLine commandLine("inspect", "[--json|--jsonl] [options] [PATH...]", kInspectDescription,
                           std::string(kPathsHelp) + "\n" + kInspectStatus);
  commandLine.Flag("--json", "one JSON array of objects instead of text", asJson);
  commandLine.Flag("--jsonl", "one JSON object a line instead of text", asJsonLines);
  AddBatchOptions(commandLine, batch);
  std::vector<std::string> paths;
  if (const auto status = commandLine.Parse(arguments, paths)) return *status;
  if (asJson && asJsonLines) return commandLine.UsageError("--json and --jsonl exclude each other");
  if (!HasInput(paths, batch)) return commandLine.UsageError("no PATH given (nor --files-from)");

  std::size_t failures = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "inspect", failures);
  TProgress progress("inspect", messages, batch);
  // --json is one document whatever was given (a script sees one shape); --jsonl one object a line.
  const bool asArray = asJson;
  asJson = asJson || asJsonLines;
  JsonWriter json(asJsonLines ? 0 : 2);
  if (asArray) json.BeginArray();
  // Printed element by element, so a long list never waits in memory.
  const auto flushJson = [&] { std::fputs(json.TakeText().c_str(), stdout); };
  const auto print = [&](std::size_t index, TInspected&& inspected) {
    progress.MessageRead(index);
    const std::string file = core::MessageAddress(messages[index]);
    const std::string* error = inspected.failed ? &inspected.error : nullptr;
    if (inspected.failed) ++failures;
    if (asJson) {
      WriteMessageJson(json, file, *inspected.message, error, inspected.attachments);
      flushJson();
      if (asJsonLines) std::fputs("\n", stdout);
    } else {
      progress.Clear();
      PrintMessageText(file, *inspected.message, error, inspected.attachments);
      if (inspected.failed) {
        std::fflush(stdout);
        std::fprintf(stderr, "ostrel-cli inspect: %s: %s\n", TerminalText(file).c_str(),
                     TerminalText(*error).c_str());
      }
    }
    return true;
  };
  const core::TBatchRunStatus status = core::RunInOrderWithResults<TInspected>(
      messages.size(), progress.Workers(kResultsPerJob),
      [&](std::size_t index, core::TOrderedTurn&) { return Inspect(messages[index]); }, print);
  if (asArray) {
    json.EndArray();
    flushJson();
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  progress.Finish(status.delivered, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
