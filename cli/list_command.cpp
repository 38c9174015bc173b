// ostrel-cli list: one line per message of the files, folders and archives given.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/core/header_fields.h"
#include "app/core/message_ref.h"
#include "app/core/ordered_workers.h"
#include "cli/batch_options.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/date_text.h"
#include "cli/json_writer.h"
#include "cli/progress.h"
#include "cli/terminal_text.h"
#include "mail/model/message.h"
#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

// A message's row is one line of text: 32 of them per job may wait behind a large message.
constexpr std::size_t kResultsPerJob = 32;

constexpr const char* kListDescription =
    "Lists the messages of files, folders and archives, one line each: the message's address, its\n"
    "date, sender and subject, separated by tabs. A plain message file is one message; an mbox\n"
    "archive gives one line per message (archive.mbox#12), a PST or OST file one per message of\n"
    "each folder (archive.pst#Inbox/Projects#7). Every command takes these addresses as PATH.\n"
    "Characters that could act on a terminal are shown as escapes (\\u001b), as inspect shows them.\n";
constexpr const char* kListStatus =
    "Exit status: 0 when every message was read, 1 when one could not be, 2 for a usage error.\n";

struct TListed {
  std::string date;
  std::u16string from;
  std::u16string subject;
  std::string error;
};

TListed ListOne(const core::TMessageRef& ref) {
  TListed listed;
  try {
    const auto message = core::LoadMessage(ref);
    listed.date = DateText(message->Date());
    if (message->FromList().Count() > 0) {
      const auto& item = message->FromList().Items(0);
      const std::u16string name = core::DisplayName(item.Name());
      listed.from = name.empty() ? item.Address() : name + u" <" + item.Address() + u">";
    }
    listed.subject = message->Subject();
  } catch (const std::exception& error) {
    listed.error = error.what();
  }
  return listed;
}

// Tabs and line breaks inside a field would break the line into columns of its own; anything else
// that could act on the terminal is escaped.
std::string Field(const std::string& text) {
  std::string field = text;
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return TerminalText(field);
}

std::string Field(const std::u16string& text) { return Field(mail::ToUtf8(text)); }

}  // namespace

int RunListCommand(const Arguments& arguments) {
  bool asJson = false;
  bool asJsonLines = false;
  TBatchOptions batch;
  TCommandLine commandLine("list", "[--json|--jsonl] [options] [PATH...]", kListDescription,
                           std::string(kPathsHelp) + "\n" + kListStatus);
  commandLine.Flag("--json", "one JSON array of {\"message\", \"date\", \"from\", \"subject\", \"error\"}",
                   asJson);
  commandLine.Flag("--jsonl", "the same objects, one a line", asJsonLines);
  AddBatchOptions(commandLine, batch);
  std::vector<std::string> paths;
  if (const auto status = commandLine.Parse(arguments, paths)) return *status;
  if (asJson && asJsonLines) return commandLine.UsageError("--json and --jsonl exclude each other");
  if (!HasInput(paths, batch)) return commandLine.UsageError("no PATH given (nor --files-from)");

  std::size_t failures = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "list", failures);
  TProgress progress("list", messages, batch);
  const bool asArray = asJson;
  asJson = asJson || asJsonLines;
  JsonWriter json(asJsonLines ? 0 : 2);
  if (asArray) json.BeginArray();
  const auto print = [&](std::size_t index, TListed&& listed) {
    progress.MessageRead(index);
    const std::string address = core::MessageAddress(messages[index]);
    if (!listed.error.empty()) ++failures;
    if (asJson) {
      json.BeginObject().Key("message").Utf8String(address).Key("date").Utf8String(listed.date);
      json.Key("from").String(listed.from).Key("subject").String(listed.subject).Key("error");
      if (listed.error.empty()) json.Null();
      else json.Utf8String(listed.error);
      json.EndObject();
      std::fputs(json.TakeText().c_str(), stdout);
      if (asJsonLines) std::fputs("\n", stdout);
    } else if (listed.error.empty()) {
      progress.Clear();
      std::printf("%s\t%s\t%s\t%s\n", Field(address).c_str(), listed.date.c_str(), Field(listed.from).c_str(),
                  Field(listed.subject).c_str());
    } else {
      progress.Clear();
      std::fflush(stdout);
      std::fprintf(stderr, "ostrel-cli list: %s\n", TerminalText(listed.error).c_str());
    }
    return true;
  };
  const core::TBatchRunStatus status = core::RunInOrderWithResults<TListed>(
      messages.size(), progress.Workers(kResultsPerJob), [&](std::size_t index, core::TOrderedTurn&) { return ListOne(messages[index]); },
      print);
  if (asArray) {
    json.EndArray();
    std::fputs(json.TakeText().c_str(), stdout);
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  progress.Finish(status.delivered, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
