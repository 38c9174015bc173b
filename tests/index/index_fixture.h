#pragma once
// Messages for the index tests, written as Internet message text.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "index/index_search.h"

namespace ostrel::test {

struct FixtureAttachment {
  std::string name;
  std::string contentType;
  std::string bytes;  // base64-encoded when written
};

struct FixtureMessage {
  std::string from;
  std::string to;
  std::string subject;  // written as an encoded word when not ASCII
  std::string date;     // "Sat, 10 Feb 2024 10:00:00 +0000"
  std::string body;     // UTF-8
  std::vector<FixtureAttachment> attachments;
  std::string extraHeaders;  // complete lines with CR LF
};

std::string MessageText(const FixtureMessage& message);
std::string Base64(std::string_view bytes);

// The file names (without folder) of every hit of `query`, all hits.
std::set<std::string> HitNames(index::IndexSearch& search, std::string_view query);

// A one-page PDF whose page shows `text` (ASCII), with a correct cross-reference table.
std::string TinyPdf(std::string_view text);
// A ZIP archive of the given members (name, bytes), stored by libzip.
std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace ostrel::test
