#include "cli/json_writer.h"

#include <cmath>
#include <cstdio>

#include "mail/model/text_functions.h"

namespace ostrel::cli {

namespace {

void AppendEscape(std::string& out, unsigned code) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "\\u%04x", code);
  out += buffer;
}

}  // namespace

std::string JsonQuote(std::u16string_view text) {
  std::string out = "\"";
  std::size_t runStart = 0;  // characters written as they are, converted to UTF-8 in one go
  const auto flushRun = [&](std::size_t end) {
    if (end > runStart) out += mail::ToUtf8(text.substr(runStart, end - runStart));
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool highSurrogate = c >= 0xD800 && c <= 0xDBFF;
    if (highSurrogate && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // a whole pair stays in the run
      continue;
    }
    const bool unpairedSurrogate = c >= 0xD800 && c <= 0xDFFF;
    if (c != u'"' && c != u'\\' && c >= 0x20 && !unpairedSurrogate) continue;
    flushRun(i);
    runStart = i + 1;
    switch (c) {
      case u'"': out += "\\\""; break;
      case u'\\': out += "\\\\"; break;
      case u'\n': out += "\\n"; break;
      case u'\r': out += "\\r"; break;
      case u'\t': out += "\\t"; break;
      default: AppendEscape(out, c); break;
    }
  }
  flushRun(text.size());
  out += '"';
  return out;
}

void JsonWriter::NewLine() {
  if (FIndentWidth <= 0) return;
  FOut += '\n';
  FOut.append(FLevels.size() * static_cast<std::size_t>(FIndentWidth), ' ');
}

void JsonWriter::BeforeValue() {
  if (FAfterKey) {
    FAfterKey = false;
    return;
  }
  if (!FLevels.empty()) {
    if (!FLevels.back().empty) FOut += ',';
    FLevels.back().empty = false;
    NewLine();
  }
}

JsonWriter& JsonWriter::BeginObject() {
  BeforeValue();
  FOut += '{';
  FLevels.push_back({true, true});
  return *this;
}

JsonWriter& JsonWriter::EndObject() {
  const bool empty = FLevels.back().empty;
  FLevels.pop_back();
  if (!empty) NewLine();
  FOut += '}';
  return *this;
}

JsonWriter& JsonWriter::BeginArray() {
  BeforeValue();
  FOut += '[';
  FLevels.push_back({false, true});
  return *this;
}

JsonWriter& JsonWriter::EndArray() {
  const bool empty = FLevels.back().empty;
  FLevels.pop_back();
  if (!empty) NewLine();
  FOut += ']';
  return *this;
}

JsonWriter& JsonWriter::Key(std::string_view key) {
  BeforeValue();
  FOut += JsonQuote(mail::Widen8Bit(key));
  FOut += FIndentWidth > 0 ? ": " : ":";
  FAfterKey = true;
  return *this;
}

JsonWriter& JsonWriter::String(std::u16string_view text) {
  BeforeValue();
  FOut += JsonQuote(text);
  return *this;
}

JsonWriter& JsonWriter::Utf8String(std::string_view text) { return String(mail::FromUtf8(text)); }

JsonWriter& JsonWriter::Number(double value) {
  BeforeValue();
  if (!std::isfinite(value)) {
    FOut += "null";
    return *this;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  FOut += buffer;
  return *this;
}

JsonWriter& JsonWriter::Integer(long long value) {
  BeforeValue();
  FOut += std::to_string(value);
  return *this;
}

JsonWriter& JsonWriter::Boolean(bool value) {
  BeforeValue();
  FOut += value ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::Null() {
  BeforeValue();
  FOut += "null";
  return *this;
}

}  // namespace ostrel::cli
