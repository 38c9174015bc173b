// ostrel-cli list: one line per message of the files, folders and archives given.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/core/message_ref.h"
#include "app/core/ordered_workers.h"
#include "cli/batch_options.h"
#include "cli/commands.h"
#include "cli/date_text.h"
#include "cli/json_writer.h"
#include "cli/progress.h"
#include "mail/model/message.h"
#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

// A message's row is one line of text: 32 of them per job may wait behind a large message.
constexpr std::size_t kResultsPerJob = 32;

constexpr const char* kUsage =
    "Usage: ostrel-cli list [--json] [options] [PATH...]\n"
    "\n"
    "Lists the messages of files, folders and archives, one line each: the message's address, its\n"
    "date, sender and subject, separated by tabs. A plain message file is one message; an mbox\n"
    "archive gives one line per message (archive.mbox#12) and a PST or OST file one per message of\n"
    "each folder (archive.pst#Inbox/Projects#7). Every command takes these addresses as PATH.\n"
    "\n"
    "Options:\n"
    "  --json               one JSON array of {\"message\", \"date\", \"from\", \"subject\", \"error\"}\n";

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
      listed.from = item.Name().empty() ? item.Address() : item.Name() + u" <" + item.Address() + u">";
    }
    listed.subject = message->Subject();
  } catch (const std::exception& error) {
    listed.error = error.what();
  }
  return listed;
}

// Tabs and line breaks inside a field would break the line into columns of its own.
std::string Field(const std::u16string& text) {
  std::string field = mail::ToUtf8(text);
  for (char& c : field) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  }
  return field;
}

}  // namespace

int RunListCommand(const Arguments& arguments) {
  bool asJson = false;
  std::vector<std::string> paths;
  TBatchOptions batch;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && (argument == "--help" || argument == "-h")) {
      std::fputs(kUsage, stdout);
      std::fputs(kBatchOptionsUsage, stdout);
      return 0;
    }
    std::string error;
    const TOptionTake take = optionsEnded ? TOptionTake::NotBatchOption : TakeBatchOption(arguments, i, batch, error);
    if (take == TOptionTake::Error) {
      std::fprintf(stderr, "ostrel-cli list: %s\n\n%s", error.c_str(), kUsage);
      return 2;
    }
    if (take == TOptionTake::Taken) continue;
    if (!optionsEnded && argument == "--json") {
      asJson = true;
    } else if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      std::fprintf(stderr, "ostrel-cli list: unknown option '%s'\n\n%s", argument.c_str(), kUsage);
      return 2;
    } else {
      paths.push_back(argument);
    }
  }
  if (!HasInput(paths, batch)) {
    std::fputs(kUsage, stderr);
    return 2;
  }

  std::size_t failures = 0;
  const std::vector<core::TMessageRef> messages = CollectMessages(paths, batch, "list", failures);
  TProgress progress("list", messages, batch);
  JsonWriter json;
  if (asJson) json.BeginArray();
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
    } else if (listed.error.empty()) {
      progress.Clear();
      std::printf("%s\t%s\t%s\t%s\n", address.c_str(), listed.date.c_str(), Field(listed.from).c_str(),
                  Field(listed.subject).c_str());
    } else {
      progress.Clear();
      std::fflush(stdout);
      std::fprintf(stderr, "ostrel-cli list: %s\n", listed.error.c_str());
    }
    return true;
  };
  const core::TBatchRunStatus status = core::RunInOrderWithResults<TListed>(
      messages.size(), progress.Workers(kResultsPerJob), [&](std::size_t index, core::TOrderedTurn&) { return ListOne(messages[index]); },
      print);
  if (asJson) {
    json.EndArray();
    std::fputs(json.TakeText().c_str(), stdout);
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  progress.Finish(status.delivered, failures);
  return failures == 0 ? 0 : 1;
}

}  // namespace ostrel::cli
