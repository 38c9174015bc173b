/*
 * Builds and reads the strings that tie a message to its index document. MessageData and
 * ParseMessageData are a pair and must change together, along with kDataVersion, because stored
 * data is read back by field position. The term functions hash references and paths into keys of
 * fixed length, so a changed key layout no longer matches the terms already stored.
 */
#include "index/index_schema.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/core/sha256.h"

namespace ostrel::index {

namespace {

constexpr std::string_view kDataVersion = "ostrel-index 1";

// Raw line breaks are escaped, so the one added at the end is the only one in the field. A subject
// of "a", a line break and "b" is stored as a\nb on one line.
void AppendEscaped(std::string& out, std::string_view field) {
  for (const char c : field) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  out += '\n';
}

std::optional<std::string> Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // A backslash at the very end has nothing to escape, so the field counts as broken, as does an
    // unknown escape below.
    if (++i == field.size()) return std::nullopt;
    if (field[i] == '\\') out += '\\';
    else if (field[i] == 'n') out += '\n';
    else if (field[i] == 'r') out += '\r';
    else return std::nullopt;
  }
  return out;
}

}  // namespace

std::string_view SourceKindName(SourceKind kind) {
  switch (kind) {
    case SourceKind::File: return "file";
    case SourceKind::Maildir: return "maildir";
    case SourceKind::Mbox: return "mbox";
    case SourceKind::Pst: return "pst";
  }
  return "file";
}

std::optional<SourceKind> SourceKindFromName(std::string_view name) {
  // Names are compared through SourceKindName, so they are spelled in one place. A new kind must
  // join this list too, or its stored messages cannot be parsed.
  for (const SourceKind kind : {SourceKind::File, SourceKind::Maildir, SourceKind::Mbox, SourceKind::Pst}) {
    if (SourceKindName(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string MessageData(const IndexedMessage& message) {
  std::string data(kDataVersion);
  data += '\n';
  AppendEscaped(data, SourceKindName(message.reference.kind));
  AppendEscaped(data, message.reference.path);
  AppendEscaped(data, message.reference.item);
  char number[64];
  // Nine decimals of a day resolve about 0.09 milliseconds.
  std::snprintf(number, sizeof number, "%.9f", message.date);
  AppendEscaped(data, number);
  AppendEscaped(data, std::to_string(message.size));
  AppendEscaped(data, message.from);
  AppendEscaped(data, message.subject);
  return data;
}

std::optional<IndexedMessage> ParseMessageData(std::string_view data) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  while (start < data.size()) {
    const std::size_t end = data.find('\n', start);
    if (end == std::string_view::npos) return std::nullopt;  // every field ends with a line break
    if (fields.empty()) {
      if (data.substr(start, end - start) != kDataVersion) return std::nullopt;
      // The version line takes slot 0 as an empty placeholder, so the kind is fields[1] and the
      // subject fields[7]: eight entries in all.
      fields.emplace_back();
    } else {
      auto field = Unescape(data.substr(start, end - start));
      if (!field) return std::nullopt;
      fields.push_back(std::move(*field));
    }
    start = end + 1;
  }
  if (fields.size() != 8) return std::nullopt;
  const auto kind = SourceKindFromName(fields[1]);
  if (!kind || fields[2].empty()) return std::nullopt;
  IndexedMessage message;
  message.reference = {*kind, fields[2], fields[3]};
  char* end = nullptr;
  message.date = std::strtod(fields[4].c_str(), &end);
  // strtod leaves `end` at the start when it finds no number, which tells a broken date from a
  // real 0.
  if (end == fields[4].c_str()) return std::nullopt;
  message.size = std::strtoll(fields[5].c_str(), &end, 10);
  message.from = fields[6];
  message.subject = fields[7];
  return message;
}

std::string ReferenceAddress(const IndexedReference& reference) {
  return reference.item.empty() ? reference.path : reference.path + "#" + reference.item;
}

std::string Digest(std::string_view text) { return core::Sha256Hex(text); }

std::string IdentityTerm(const IndexedReference& reference) {
  // The NULs keep the parts apart: without them path "a" with item "bc" would give the same key as
  // path "ab" with item "c".
  std::string key(SourceKindName(reference.kind));
  key += '\0';
  key += reference.path;
  key += '\0';
  key += reference.item;
  return prefix::kIdentity + Digest(key);
}

std::string GroupTerm(const std::string& path) { return prefix::kGroup + Digest(path); }
std::string FileRecordTerm(const std::string& path) { return prefix::kFileRecord + Digest(path); }

std::string LimitTerm(std::string term) {
  constexpr std::size_t kMaxTerm = 240;
  if (term.size() <= kMaxTerm) return term;
  // term[cut] is the first byte dropped. While it is a UTF-8 continuation byte the cut would split
  // a character, so it moves back: a three-byte character starting at 239 leaves 239 bytes.
  std::size_t cut = kMaxTerm;
  while (cut > 0 && (static_cast<unsigned char>(term[cut]) & 0xC0) == 0x80) --cut;
  term.resize(cut);
  return term;
}

// The colon keeps pairs distinct: 12 and 3 give "12:3", 1 and 23 give "1:23".
std::string FileSignature(std::uint64_t size, std::int64_t modifiedNanoseconds) {
  return std::to_string(size) + ":" + std::to_string(modifiedNanoseconds);
}

}  // namespace ostrel::index
