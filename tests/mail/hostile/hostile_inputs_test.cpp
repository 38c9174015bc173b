// Large hostile inputs give the same results as their small forms: a Subject of many encoded words,
// a header folded over many lines, many parameters, deep nesting, many addresses and a line without
// a break. (Their speed is measured in bench/hostile_bench.cpp; here only the results count.)

#include <gtest/gtest.h>

#include <string>

#include "app/core/message_texts.h"
#include "mail/charsets/encoded_words.h"
#include "mail/model/message.h"
#include "mail/model/stream.h"
#include "mail/model/text_functions.h"

namespace {

using namespace ostrel;

std::string Repeat(std::string_view piece, std::size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

std::u16string Repeat(std::u16string_view piece, std::size_t count) {
  std::u16string out;
  out.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) out += piece;
  return out;
}

struct TLoaded {
  mail::TMailMessage message;
  core::TMessageViews views;
};

std::unique_ptr<TLoaded> Load(const std::string& bytes) {
  auto loaded = std::make_unique<TLoaded>();
  mail::TMailMemoryStream stream(bytes);
  loaded->message.LoadFromStream(stream, false);
  loaded->views = core::MessageViews(loaded->message);
  return loaded;
}

constexpr std::size_t kCount = 20000;

TEST(HostileInputs, SubjectOfManyEncodedWords) {
  const std::string pair = "=?utf-8?B?w6lsw6h2ZSDDqXTDqQ==?= =?iso-8859-1?Q?caf=E9?= ";
  const auto loaded = Load("MIME-Version: 1.0\r\nSubject: " + Repeat(pair, kCount) + "\r\n\r\nbody\r\n");
  // Adjacent words join without the whitespace between them.
  const std::u16string one = mail::DecodeHeaderWords(mail::Widen8Bit(pair.substr(0, pair.size() - 1)));
  EXPECT_EQ(one, u"\u00e9l\u00e8ve \u00e9t\u00e9caf\u00e9");
  EXPECT_EQ(loaded->message.Subject(), Repeat(one, kCount));
}

TEST(HostileInputs, HeaderFoldedOverManyLines) {
  const auto loaded = Load("Subject: start\r\n" + Repeat(" folded  word \r\n\t\r\n", kCount) + "To: a@example.com\r\n\r\nbody\r\n");
  EXPECT_EQ(loaded->message.Subject(), u"start" + Repeat(u" folded  word", kCount));
  ASSERT_EQ(loaded->message.Recipients().Count(), 1);
  EXPECT_EQ(loaded->message.Recipients().Items(0).Address(), u"a@example.com");
}

TEST(HostileInputs, PartWithManyParameters) {
  std::string params;
  for (std::size_t i = 0; i < kCount; ++i) params += "; p" + std::to_string(i) + "=\"v;" + std::to_string(i) + "\"";
  const auto loaded = Load(
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n"
      "Content-Type: application/octet-stream" + params + "; name=\"last.bin\"\r\n\r\ndata\r\n--b--\r\n");
  EXPECT_EQ(loaded->views.attachments, core::TTextList{u"last.bin"});
}

TEST(HostileInputs, DeeplyNestedMultiparts) {
  constexpr std::size_t depth = 2000;
  std::string text = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b0\"\r\n\r\n";
  for (std::size_t i = 1; i <= depth; ++i)
    text += "--b" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"b" + std::to_string(i) +
            "\"\r\n\r\n";
  text += "--b" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n";
  for (std::size_t i = depth + 1; i-- > 0;) text += "--b" + std::to_string(i) + "--\r\n";
  text += "after\r\n";
  const auto loaded = Load(text);
  EXPECT_EQ(loaded->views.text, u"innermost\r\n");
  ASSERT_EQ(loaded->views.parts.size(), depth + 1);
  EXPECT_EQ(loaded->views.parts.back(), u"text/plain");
  EXPECT_EQ(loaded->message.MIMEBoundary().Count(), 0);
}

TEST(HostileInputs, ManyAddresses) {
  const auto loaded = Load("To: " + Repeat("\"Some One, Jr.\" <some.one@example.com>, (a, comment) ", kCount) +
                           "last@example.com\r\n\r\nbody\r\n");
  const mail::TMailEMailAddressList& list = loaded->message.Recipients();
  ASSERT_EQ(list.Count(), static_cast<int>(kCount) + 1);
  EXPECT_EQ(list.Items(0).Name(), u"Some One, Jr.");
  EXPECT_EQ(list.Items(static_cast<int>(kCount) - 1).Address(), u"some.one@example.com");
  EXPECT_EQ(list.Items(static_cast<int>(kCount)).Address(), u"last@example.com");
}

TEST(HostileInputs, LineWithoutBreak) {
  const std::size_t length = 4 << 20;
  const auto loaded = Load("Subject: x\r\n\r\n" + std::string(length, 'x'));
  ASSERT_EQ(loaded->message.Body().Count(), 1);
  EXPECT_EQ(loaded->message.Body()[0].size(), length);
  EXPECT_EQ(loaded->views.text.size(), length + 2);
}

}  // namespace
