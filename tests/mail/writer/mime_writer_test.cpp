// MIME parts from the writer: boundaries nobody can guess and no part can end early, and the
// transfer encodings read back by the reader.

#include <gtest/gtest.h>

#include <set>

#include "mail/model/message.h"
#include "mail/model/message_part.h"
#include "mail/model/stream.h"
#include "mail/writer/mime_writer.h"

namespace ostrel::mail {
namespace {

TEST(MimeWriter, BoundariesAreRandomAndNeverInTheirParts) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string boundary = NewBoundary();
    EXPECT_EQ(boundary.size(), 33u);
    EXPECT_TRUE(boundary.starts_with("=_ostrel_"));
    seen.insert(boundary);
  }
  EXPECT_EQ(seen.size(), 1000u);

  // A part that holds a boundary line of its own, and one holding the delimiter of any boundary this
  // writer could choose, still leave the multipart whole.
  const std::string hostile = "Content-Type: text/plain\r\n\r\n--=_ostrel_aaaaaaaaaaaaaaaaaaaaaaaa--\r\n";
  const TMailMultipartBody body = MultipartBody({hostile, hostile});
  EXPECT_EQ(body.body.find("--" + body.boundary), 0u);
  EXPECT_EQ(hostile.find(body.boundary), std::string::npos);
}

TEST(MimeWriter, EntitiesReadBack) {
  std::string bytes(256, '\0');
  for (int i = 0; i < 256; ++i) bytes[i] = static_cast<char>(i);
  TMailHeaderWriter fileHeaders;
  fileHeaders.AddContentType("application/octet-stream");
  fileHeaders.AddContentDisposition("attachment", {{"filename", u"all bytes.bin", true}});
  fileHeaders.AddKeyword("Content-Transfer-Encoding", "base64");
  const std::string text = "line one \r\nline = two\t\r\n" + std::string(200, 'x') + "\r\n";
  const std::string entity =
      MultipartEntity("mixed", {TextEntity("plain", text), MimeEntity(fileHeaders, Base64Lines(bytes))});

  TMailMessage message;
  TMailMemoryStream stream("MIME-Version: 1.0\r\n" + entity);
  message.LoadFromStream(stream, false);
  ASSERT_EQ(message.MessageParts().Count(), 2);
  auto* textPart = dynamic_cast<TMailText*>(&message.MessageParts()[0]);
  ASSERT_NE(textPart, nullptr);
  ASSERT_EQ(textPart->Body().Count(), 3);
  EXPECT_EQ(textPart->Body()[0], u"line one ");
  EXPECT_EQ(textPart->Body()[1], u"line = two\t");
  EXPECT_EQ(textPart->Body()[2], std::u16string(200, u'x'));
  auto* file = dynamic_cast<TMailAttachment*>(&message.MessageParts()[1]);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->FileName(), u"all bytes.bin");
  TMailMemoryStream out;
  file->SaveToStream(out);
  EXPECT_EQ(out.TakeData(), bytes);
  EXPECT_TRUE(message.Diagnostics().Empty());
}

}  // namespace
}  // namespace ostrel::mail
