#pragma once
// A small streaming JSON writer for the command line's machine-readable output. Strings are written
// as UTF-8; characters below U+0020 and unpaired surrogates are written as \uXXXX escapes.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel::cli {

class JsonWriter {
 public:
  explicit JsonWriter(int indentWidth = 2) : FIndentWidth(indentWidth) {}

  JsonWriter& BeginObject();
  JsonWriter& EndObject();
  JsonWriter& BeginArray();
  JsonWriter& EndArray();
  JsonWriter& Key(std::string_view key);
  JsonWriter& String(std::u16string_view text);
  JsonWriter& Utf8String(std::string_view text);
  JsonWriter& Number(double value);
  JsonWriter& Integer(long long value);
  JsonWriter& Boolean(bool value);
  JsonWriter& Null();

  const std::string& Text() const { return FOut; }

 private:
  void BeforeValue();
  void NewLine();

  std::string FOut;
  int FIndentWidth;
  struct Level {
    bool isObject;
    bool empty;
  };
  std::vector<Level> FLevels;
  bool FAfterKey = false;
};

// The JSON string literal (with quotes) of 16-bit text.
std::string JsonQuote(std::u16string_view text);

}  // namespace ostrel::cli
