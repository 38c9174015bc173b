// ostrel-cli find: searches the full-text index that 'ostrel-cli index' built.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/date_text.h"
#include "cli/json_writer.h"
#include "cli/terminal_text.h"
#include "index/index_search.h"
#include "index/indexer.h"

namespace ostrel::cli {

namespace {

constexpr const char* kFindDescription =
    "Searches the index that 'ostrel-cli index' built and prints one line per message found: its\n"
    "address (the form every command takes as PATH), date, sender and subject, separated by tabs.\n"
    "The QUERY arguments are read as one query:\n"
    "  words                 invoice report         (every word; 'reports' finds 'report')\n"
    "  \"a phrase\"            '\"quarterly report\"'\n"
    "  AND, OR, NOT, ( )     'budget OR forecast' 'NOT from:bob'\n"
    "  from: to: subject:    from:alice to:bob@example.org subject:\"budget 2024\"  (to: includes Cc, Bcc)\n"
    "  attachment: has:      attachment:invoice has:attachment\n"
    "  folder:               folder:Inbox\n"
    "  date:                 date:2024  date:2024-03  date:2024-01-01..2024-03-31  date:2024-01-01..\n"
    "  size:                 size:>1M  size:<500K  size:10K..2M\n"
    "  wildcards             invoic*  from:ali*\n"
    "Letter case and diacritics never matter. Several --index options search several indexes as one;\n"
    "an index served by xapian-tcpsrv on another machine is named tcp://HOST:PORT.\n";
constexpr const char* kFindStatus =
    "Exit status: 0 when something was found, 1 when nothing was or the index cannot be read, 2 for a\n"
    "usage error or a query that cannot be read (the error says where and what was expected).\n";

std::string Field(const std::string& text) {
  std::string field = text;
  for (char& c : field) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return TerminalText(field);
}

}  // namespace

int RunFindCommand(const Arguments& arguments) {
  bool asJson = false;
  bool asJsonLines = false;
  std::vector<std::string> indexes;
  std::string limitText;
  std::string sortText;
  TCommandLine commandLine("find", "[--index DIR]... [--json|--jsonl] [--limit N] [--sort ORDER] QUERY...",
                           kFindDescription, kFindStatus);
  commandLine.Option({"--index", "", "DIR",
                      "an index to search (default: the user's data folder, ostrel/index);\n"
                      "give it several times to search several indexes as one",
                      [&](const std::string& value) {
                        if (value.empty()) return std::string("--index needs a folder");
                        indexes.push_back(value);
                        return std::string();
                      }});
  commandLine.Flag("--json", "one JSON array of {\"message\", \"date\", \"from\", \"subject\", \"size\", \"relevance\"}", asJson);
  commandLine.Flag("--jsonl", "the same objects, one a line", asJsonLines);
  commandLine.Value("--limit", "N", "at most N messages (default 100; 0 for all)", limitText, "-n");
  commandLine.Value("--sort", "ORDER", "relevance (the default), date (newest first) or oldest", sortText);
  std::vector<std::string> words;
  if (const auto status = commandLine.Parse(arguments, words)) return *status;
  if (asJson && asJsonLines) return commandLine.UsageError("--json and --jsonl exclude each other");
  if (words.empty()) return commandLine.UsageError("QUERY is missing");

  index::SearchOptions options;
  if (!limitText.empty()) {
    char* end = nullptr;
    const unsigned long long limit = std::strtoull(limitText.c_str(), &end, 10);
    if (*end != '\0' || limitText[0] == '-') return commandLine.UsageError("--limit takes a number, not '" + limitText + "'");
    options.limit = static_cast<std::size_t>(limit);
  }
  if (sortText.empty() || sortText == "relevance") options.order = index::SortOrder::Relevance;
  else if (sortText == "date" || sortText == "newest") options.order = index::SortOrder::NewestFirst;
  else if (sortText == "oldest") options.order = index::SortOrder::OldestFirst;
  else return commandLine.UsageError("--sort takes relevance, date or oldest, not '" + sortText + "'");
  if (indexes.empty()) indexes.push_back(index::DefaultIndexFolder().string());

  std::string query;
  for (const std::string& word : words) query += (query.empty() ? "" : " ") + word;

  index::SearchResult result;
  try {
    index::IndexSearch search(indexes);
    result = search.Search(query, options);
  } catch (const index::QueryError& error) {
    std::fprintf(stderr, "ostrel-cli find: the query cannot be read: %s\n  %s\n  %*s^\n", error.what(),
                 TerminalText(query).c_str(), static_cast<int>(error.position() - 1), "");
    return 2;
  } catch (const index::IndexError& error) {
    std::fprintf(stderr, "ostrel-cli find: %s\n", TerminalText(error.what()).c_str());
    return 1;
  }

  JsonWriter json(asJsonLines ? 0 : 2);
  if (asJson) json.BeginArray();
  for (const auto& hit : result.hits) {
    const auto& message = hit.message;
    const std::string address = index::ReferenceAddress(message.reference);
    const std::string date = DateText(message.date);
    if (asJson || asJsonLines) {
      json.BeginObject().Key("message").Utf8String(address).Key("date").Utf8String(date);
      json.Key("from").Utf8String(message.from).Key("subject").Utf8String(message.subject);
      json.Key("size").Integer(message.size).Key("relevance").Integer(hit.percent).EndObject();
      std::fputs(json.TakeText().c_str(), stdout);
      if (asJsonLines) std::fputs("\n", stdout);
    } else {
      std::printf("%s\t%s\t%s\t%s\n", Field(address).c_str(), date.c_str(), Field(message.from).c_str(),
                  Field(message.subject).c_str());
    }
  }
  if (asJson) {
    json.EndArray();
    std::fputs(json.TakeText().c_str(), stdout);
    std::fputs("\n", stdout);
  }
  std::fflush(stdout);
  return result.hits.empty() ? 1 : 0;
}

}  // namespace ostrel::cli
