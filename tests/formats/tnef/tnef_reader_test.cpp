// The TNEF reader: streams built attribute by attribute for each rule and each kind of damage, and
// real files against the attachments and bodies other readers extract.

#include "formats/tnef/tnef_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "formats/rtf/compressed_rtf.h"
#include "tests/support/test_support.h"

namespace ostrel::formats {
namespace {

using namespace std::string_view_literals;

// Low byte first, so 0x1234 becomes 34 12. U32 and U64 build on this and put their low half first
// too, which keeps the whole stream little-endian.
std::string U16(std::uint16_t value) { return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)}; }
std::string U32(std::uint32_t value) { return U16(value & 0xFFFF) + U16(value >> 16); }
std::string U64(std::uint64_t value) { return U32(value & 0xFFFFFFFF) + U32(value >> 32); }
// The outer remainder keeps an aligned value unchanged: 5 bytes gain 3 zeros, 8 bytes gain none
// instead of 4.
std::string Padded(std::string bytes) { return bytes.append((4 - bytes.size() % 4) % 4, '\0'); }
// Writes each code unit as two little-endian bytes and adds no terminator. A test that wants one
// puts \0 in the text and uses the sv suffix, because a plain literal would stop at the NUL.
std::string Utf16(std::u16string_view text) {
  std::string bytes;
  for (const char16_t c : text) bytes += U16(c);
  return bytes;
}

// The level is the first byte of an attribute. It says whether the attribute describes the message
// or the attachment being read.
constexpr std::uint8_t kMessage = 1;
constexpr std::uint8_t kAttachment = 2;
// Sixteen characters taken as the 16 raw bytes of a GUID, so the length has to stay 16 wherever
// this goes into a property.
const std::string kGuid = "0123456789ABCDEF";

// A TNEF stream written attribute by attribute.
class Tnef {
 public:
  // Every stream starts with the 4-byte signature and a 16-bit key, 6 bytes in all. The damage
  // cases below cut exactly these 6 bytes off to get a bare attribute.
  Tnef() : FData(std::string("\x78\x9F\x3E\x22", 4) + U16(0x1234)) {}
  // Appends level, tag, data length, data and checksum, then returns the builder so that calls
  // chain in stream order. The length comes from data.size(), so a text value needs its
  // terminating NUL counted in the string.
  Tnef& Attribute(std::uint8_t level, std::uint32_t tag, const std::string& data, bool goodChecksum = true) {
    std::uint16_t sum = 0;
    // The checksum is the sum of the data bytes modulo 65536, without level, tag or length. The
    // unsigned cast matters for bytes above 0x7F: 0xFF has to add 255, not subtract 1.
    for (const char c : data) sum = static_cast<std::uint16_t>(sum + static_cast<unsigned char>(c));
    // A bad checksum is the right one plus 1, which differs even when the sum is 0xFFFF, because
    // it then wraps to 0.
    FData += static_cast<char>(level) + U32(tag) + U32(static_cast<std::uint32_t>(data.size())) + data +
             U16(goodChecksum ? sum : sum + 1);
    return *this;
  }
  // The reference points into the builder. For a chained temporary it lasts until the end of the
  // full expression, so tests either pass it straight to ReadTnef or copy it into a string.
  const std::string& Data() const { return FData; }

 private:
  std::string FData;
};

// MAPI property list entries.
std::string Property(std::uint16_t type, std::uint16_t id, const std::string& value) { return U16(type) + U16(id) + value; }
// A variable-length value is a count of values, here 1, the byte length and the bytes padded to
// four. The length leaves the padding out: "five!" is written as 1, 5, the five characters and
// three zeros.
std::string Variable(const std::string& bytes) { return U32(1) + U32(static_cast<std::uint32_t>(bytes.size())) + Padded(bytes); }
// The count goes first and the entries follow with nothing between them, so each entry must
// already be padded to a multiple of four bytes.
std::string List(const std::vector<std::string>& properties) {
  std::string list = U32(static_cast<std::uint32_t>(properties.size()));
  for (const std::string& property : properties) list += property;
  return list;
}

std::string Bytes(const TMapiValue* value) { return value == nullptr ? "<none>" : value->bytes; }

TEST(TnefReader, LegacyAttributesBecomeProperties) {
  // 2024-02-29 13:14:15 UTC, 1709212455 s after 1970.
  const std::string date = U16(2024) + U16(2) + U16(29) + U16(13) + U16(14) + U16(15) + U16(4);
  // The same moment in 100 ns steps since 1601: the seconds times ten million plus the distance
  // from 1601 to 1970.
  const std::string fileTime = U64(1709212455ULL * 10000000ULL + 116444736000000000ULL);
  const std::string name = std::string("Ann\0", 4);
  const std::string address = std::string("SMTP:ann@example.org\0", 21);
  // The sender block is four 16-bit numbers, the name, the address and 8 zero bytes. Its second
  // number is the total size: 8 + 4 + 21 + 8 = 41, written as 16 plus the two lengths, which
  // include the NULs.
  const std::string from = U16(4) + U16(static_cast<std::uint16_t>(16 + name.size() + address.size())) +
                           U16(static_cast<std::uint16_t>(name.size())) + U16(static_cast<std::uint16_t>(address.size())) + name +
                           address + std::string(8, '\0');
  const Tnef tnef = Tnef()
                        .Attribute(kMessage, 0x00089006, U32(0x00010000))
                        .Attribute(kMessage, 0x00069007, U32(1251) + U32(0))
                        .Attribute(kMessage, 0x00078008, std::string("IPM.Microsoft Mail.Note\0", 24))
                        .Attribute(kMessage, 0x00008000, from)
                        .Attribute(kMessage, 0x00018004, std::string("Hello\0", 6))
                        .Attribute(kMessage, 0x00038005, date)
                        .Attribute(kMessage, 0x00038006, date)
                        .Attribute(kMessage, 0x00038020, U16(65535) + U16(12) + U16(31) + U16(23) + U16(59) + U16(59) + U16(0))
                        .Attribute(kMessage, 0x00030006, U16(2024) + U16(13) + U16(1) + U16(0) + U16(0) + U16(0) + U16(0))
                        .Attribute(kMessage, 0x0004800D, U16(1))
                        .Attribute(kMessage, 0x0002800C, std::string("Body text\0", 10));
  const TTnefReadResult result = ReadTnef(tnef.Data());
  EXPECT_EQ(result.Error, "");
  // The key the builder's constructor writes right after the signature.
  EXPECT_EQ(result.LegacyKey, 0x1234);
  const TMapiProperties& p = result.Item.properties;
  // The old class name "IPM.Microsoft Mail.Note" is translated to its modern form, not passed
  // through.
  EXPECT_EQ(Bytes(p.Find(0x001A)), "IPM.Note");
  EXPECT_EQ(Bytes(p.Find(0x0037)), "Hello");
  EXPECT_EQ(Bytes(p.Find(0x1000)), "Body text");
  // Seven 16-bit fields, year to second and then the weekday, come out as one 8-byte file time.
  // The sent and received attributes hold the same date, so both properties must match it.
  EXPECT_EQ(Bytes(p.Find(0x0039)), fileTime);
  EXPECT_EQ(Bytes(p.Find(0x0E06)), fileTime);
  EXPECT_EQ(p.Find(0x3008), nullptr) << "a year past 9999 is no date";
  EXPECT_EQ(p.Find(0x0060), nullptr) << "month 13 is no date";
  EXPECT_EQ(Bytes(p.Find(0x0017)), U32(2)) << "priority 1 is high importance";
  // One sender attribute yields three properties: the name without its NUL, and the address split
  // at the colon into its type "SMTP" and the part after it.
  EXPECT_EQ(Bytes(p.Find(0x0C1A)), "Ann");
  EXPECT_EQ(Bytes(p.Find(0x0C1E)), "SMTP");
  EXPECT_EQ(Bytes(p.Find(0x0C1F)), "ann@example.org");
  // The code page attribute holds two 32-bit numbers, and the first of them becomes the property.
  EXPECT_EQ(Bytes(p.Find(0x3FFD)), U32(1251));
}

TEST(TnefReader, MapiPropertiesWinOverLegacyAttributes) {
  // The sv literal keeps the \0, so the value is stored with its terminator. The expected bytes
  // further down have none, as the reader strips it.
  const std::string subject = Property(mtUnicode, 0x0037, Variable(Utf16(u"From MAPI\0"sv)));
  const TTnefReadResult before = ReadTnef(Tnef()
                                               .Attribute(kMessage, 0x00018004, std::string("Legacy\0", 7))
                                               .Attribute(kMessage, 0x00069003, List({subject}))
                                               .Data());
  // The same two attributes in the opposite order. A reader that just let the later one overwrite
  // the earlier one would pass one order and fail the other.
  const TTnefReadResult after = ReadTnef(Tnef()
                                              .Attribute(kMessage, 0x00069003, List({subject}))
                                              .Attribute(kMessage, 0x00018004, std::string("Legacy\0", 7))
                                              .Data());
  for (const TTnefReadResult* result : {&before, &after}) {
    const TMapiValue* value = result->Item.properties.Find(0x0037);
    ASSERT_NE(value, nullptr);
    // The type shows which source won, since the legacy subject is 8-bit text.
    EXPECT_EQ(value->type, mtUnicode);
    EXPECT_EQ(value->bytes, Utf16(u"From MAPI"));
  }
}

TEST(TnefReader, PropertyListValues) {
  // One entry for each kind of value. Fixed values shorter than four bytes carry two bytes of
  // padding, and the last two entries have ids from 0x8000 up, where a GUID and a name or number
  // stand between the id and the value.
  const std::string list = List({
      Property(mtInt16, 0x0001, U16(0x7FFE) + U16(0)),
      Property(mtBoolean, 0x0002, U16(1) + U16(0)),
      Property(mtInt32, 0x0003, U32(0xDEADBEEF)),
      Property(mtSysTime, 0x0004, U64(0x0123456789ABCDEFULL)),
      Property(mtGuid, 0x0005, kGuid),
      Property(mtString8, 0x0006, Variable(std::string("odd\0", 4).substr(0, 3) + std::string(1, '\0'))),
      Property(mtString8, 0x0007, Variable("five!")),
      Property(mtUnicode, 0x0008, Variable(Utf16(u"\u0416x\0"sv))),
      Property(mtBinary, 0x0009, Variable(std::string("\0\1\2", 3))),
      Property(mtInt32 | mtMultiValue, 0x000A, U32(2) + U32(7) + U32(8)),
      Property(mtUnicode | mtMultiValue, 0x000B,
               U32(2) + U32(4) + Padded(Utf16(u"a\0"sv)) + U32(6) + Padded(Utf16(u"bc\0"sv))),
      Property(mtInt32, 0x8001, kGuid + U32(0) + U32(0x8205) + U32(42)),
      Property(mtString8, 0x8002, kGuid + U32(1) + U32(10) + Padded(Utf16(u"Name\0"sv)) + Variable("v")),
  });
  const TTnefReadResult result = ReadTnef(Tnef().Attribute(kMessage, 0x00069003, list).Data());
  EXPECT_EQ(result.Error, "");
  const TMapiProperties& p = result.Item.properties;
  // Two bytes, not four: the padding behind a 16-bit value is not part of it. The same goes for
  // the Boolean.
  EXPECT_EQ(Bytes(p.Find(0x0001)), U16(0x7FFE));
  EXPECT_EQ(Bytes(p.Find(0x0002)), U16(1));
  EXPECT_EQ(Bytes(p.Find(0x0003)), U32(0xDEADBEEF));
  EXPECT_EQ(Bytes(p.Find(0x0004)), U64(0x0123456789ABCDEFULL));
  EXPECT_EQ(Bytes(p.Find(0x0005)), kGuid);
  // The trailing NUL is cut from "odd", while "five!" in the next check was stored without one and
  // must not lose its last character.
  EXPECT_EQ(Bytes(p.Find(0x0006)), "odd");
  EXPECT_EQ(Bytes(p.Find(0x0007)), "five!");
  EXPECT_EQ(Bytes(p.Find(0x0008)), Utf16(u"\u0416x"));
  // Binary values keep their NUL bytes and their exact length of 3, although the entry takes up 4
  // bytes in the list.
  EXPECT_EQ(Bytes(p.Find(0x0009)), std::string("\0\1\2", 3));
  ASSERT_NE(p.Find(0x000A), nullptr);
  EXPECT_EQ(p.Find(0x000A)->values, (std::vector<std::string>{U32(7), U32(8)}));
  ASSERT_NE(p.Find(0x000B), nullptr);
  // Each string in a multi-value has its own length and padding. "bc" with its NUL is 6 bytes
  // padded to 8, so a reader that skipped only 6 would lose its place for the entries that follow.
  EXPECT_EQ(p.Find(0x000B)->values, (std::vector<std::string>{Utf16(u"a"), Utf16(u"bc")}));
  // Kind 0 names a property by number, so it is looked up by GUID and 0x8205, not by the 0x8001
  // used in the list.
  EXPECT_EQ(Bytes(p.FindNamed(kGuid, 0x8205)), U32(42));
  // Kind 1 names a property by text. The length 10 counts four letters and the NUL in UTF-16, and
  // the lookup uses the name without the NUL.
  EXPECT_EQ(Bytes(p.FindNamed(kGuid, u"Name")), "v");
}

TEST(TnefReader, AttachmentsAndRecipients) {
  // The full rendering data: a 16-bit type of 1 for a file, the 32-bit position, width, height and
  // flags. The second attachment below writes just type and position, which must be enough.
  const std::string rendering = U16(1) + U32(0xFFFFFFFF) + U16(0) + U16(0) + U32(1);
  // A recipient table is a row count followed by rows, each with its own property count. "One" is
  // padded to four bytes, so the second row is found only if the padding is skipped.
  const std::string recipients = U32(2) + U32(1) + Property(mtString8, 0x3001, Variable("One")) + U32(1) +
                                 Property(mtString8, 0x3001, Variable("Two"));
  // The rendering attribute (0x00069002) starts a new attachment, and the attachment attributes
  // behind it belong to that one until the next rendering. Their order therefore decides which
  // data goes where.
  const TTnefReadResult result =
      ReadTnef(Tnef()
                   .Attribute(kMessage, 0x00069004, recipients)
                   .Attribute(kAttachment, 0x00069002, rendering)
                   .Attribute(kAttachment, 0x00018010, std::string("SHORT.TXT\0", 10))
                   .Attribute(kAttachment, 0x0006800F, "data one")
                   .Attribute(kAttachment, 0x00069005, List({Property(mtUnicode, 0x3707, Variable(Utf16(u"Long name.txt\0"sv)))}))
                   .Attribute(kAttachment, 0x00069002, U16(2) + U32(5))
                   .Attribute(kAttachment, 0x0006800F, "data two")
                   .Data());
  EXPECT_EQ(result.Error, "");
  ASSERT_EQ(result.Item.recipients.size(), 2u);
  EXPECT_EQ(Bytes(result.Item.recipients[1].Find(0x3001)), "Two");
  ASSERT_EQ(result.Item.attachments.size(), 2u);
  const TMapiProperties& first = result.Item.attachments[0].properties;
  EXPECT_EQ(Bytes(first.Find(0x3704)), "SHORT.TXT");
  // The long name from the property list stands beside the short title under an id of its own and
  // does not replace it.
  EXPECT_EQ(Bytes(first.Find(0x3707)), Utf16(u"Long name.txt"));
  EXPECT_EQ(Bytes(first.Find(0x3701)), "data one");
  EXPECT_EQ(Bytes(first.Find(0x3705)), U32(1)) << "by value";
  const TMapiProperties& second = result.Item.attachments[1].properties;
  EXPECT_EQ(Bytes(second.Find(0x3701)), "data two");
  EXPECT_EQ(Bytes(second.Find(0x3705)), U32(6)) << "an OLE object";
  // The position written into the rendering data, kept as a property.
  EXPECT_EQ(Bytes(second.Find(0x370B)), U32(5));
}

// An attachment's property list with method 5 and an object value. The object starts with a
// 16-byte interface id, which the reader has to step over before it can tell what the content is.
std::string ObjectAttachment(const std::string& object) {
  return List({Property(mtInt32, 0x3705, U32(5)), Property(mtObject, 0x3701, Variable(kGuid + object))});
}

TEST(TnefReader, AttachedItemsAndObjects) {
  const std::string inner = Tnef().Attribute(kMessage, 0x00018004, std::string("Inner\0", 6)).Data();
  // The signature that opens an OLE compound file, so this object must not be taken for a TNEF
  // stream.
  const std::string ole = std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + "rest";
  const TTnefReadResult result = ReadTnef(Tnef()
                                              .Attribute(kAttachment, 0x00069002, U16(1) + U32(0))
                                              .Attribute(kAttachment, 0x00069005, ObjectAttachment(inner))
                                              .Attribute(kAttachment, 0x00069002, U16(2) + U32(0))
                                              .Attribute(kAttachment, 0x00069005, ObjectAttachment(ole))
                                              .Data());
  EXPECT_EQ(result.Error, "");
  ASSERT_EQ(result.Item.attachments.size(), 2u);
  const TMapiAttachment& item = result.Item.attachments[0];
  ASSERT_NE(item.embedded, nullptr);
  EXPECT_EQ(Bytes(item.embedded->properties.Find(0x0037)), "Inner");
  // Once the object is parsed into an embedded item, its raw bytes are no longer offered as
  // attachment data.
  EXPECT_EQ(item.properties.Find(0x3701), nullptr);
  const TMapiAttachment& object = result.Item.attachments[1];
  EXPECT_EQ(object.embedded, nullptr);
  ASSERT_NE(object.properties.Find(0x3701), nullptr);
  EXPECT_EQ(object.properties.Find(0x3701)->type, mtObject);
  EXPECT_EQ(Bytes(object.properties.Find(0x3701)), ole) << "the compound file, without the interface id";

  // The innermost stream gets wrapped 20 times, each round making the previous stream the only
  // attachment of a new one. That goes well past the depth the reader accepts.
  std::string nested = Tnef().Attribute(kMessage, 0x00018004, std::string("Deepest\0", 8)).Data();
  for (int level = 0; level < 20; ++level)
    nested = Tnef().Attribute(kAttachment, 0x00069002, U16(1) + U32(0)).Attribute(kAttachment, 0x00069005, ObjectAttachment(nested)).Data();
  const TTnefReadResult deep = ReadTnef(nested);
  // Each level puts "an attached item: " before the error of the level below. The 15 prefixes show
  // that the refusal happened inside the fifteenth embedded item.
  EXPECT_EQ(deep.Error, "an attached item: an attached item: an attached item: an attached item: an attached item: "
                        "an attached item: an attached item: an attached item: an attached item: an attached item: "
                        "an attached item: an attached item: an attached item: an attached item: an attached item: "
                        "attached items are nested too deep");
  int depth = 0;
  // Follows the first attachment down and counts embedded items. The check for an empty list has
  // to come before the access to element 0.
  for (const TMapiItem* item = &deep.Item; !item->attachments.empty() && item->attachments[0].embedded; ++depth)
    item = item->attachments[0].embedded.get();
  // The 15 levels read before the limit stay in the result, although an error is reported.
  EXPECT_EQ(depth, 15);
}

TEST(TnefReader, DamagedStreams) {
  // Cases that append damage to this stream expect its subject to survive: an error stops the
  // reading but does not discard what was already read.
  const Tnef good = Tnef().Attribute(kMessage, 0x00018004, std::string("Kept\0", 5));
  struct Case {
    const char* name;
    std::string data;
    const char* error;
    bool subjectKept;
    bool checksumMismatch;
  };
  // Where a case appends a second builder's data, substr(6) removes that builder's signature and
  // key so that only the attribute is left. The huge counts have no data behind them and must be
  // refused as unparsable. A wrong checksum is not an error: the value is kept and only the flag
  // is set.
  const Case cases[] = {
      {"empty", "", "not a TNEF stream", false, false},
      {"other data", "Hello, world", "not a TNEF stream", false, false},
      {"signature only", std::string("\x78\x9F\x3E\x22", 4), "the TNEF stream ends after its signature", false, false},
      {"cut attribute header", good.Data() + std::string("\x01\x04\x80", 3), "a TNEF attribute header is cut short", true, false},
      {"attribute longer than the data", good.Data() + "\x01" + U32(0x00018004) + U32(1000) + "abc",
       "a TNEF attribute is longer than the data left", true, false},
      {"missing checksum", Tnef().Data() + "\x01" + U32(0x00018004) + U32(5) + std::string("Kept\0", 5) + "\x01",
       "a TNEF attribute's checksum is missing", true, false},
      {"wrong checksum", Tnef().Attribute(kMessage, 0x00018004, std::string("Kept\0", 5), false).Data(), "", true, true},
      {"line break after the end", good.Data() + "\r\n", "", true, false},
      {"huge property count", good.Data() + Tnef().Attribute(kMessage, 0x00069003, U32(0xFFFFFFFF)).Data().substr(6),
       "the message properties do not parse", true, false},
      {"huge value count",
       good.Data() + Tnef().Attribute(kMessage, 0x00069003, U32(1) + U16(mtBinary) + U16(0x3001) + U32(0x7FFFFFFF)).Data().substr(6),
       "the message properties do not parse", true, false},
      {"unknown property type",
       good.Data() + Tnef().Attribute(kMessage, 0x00069003, U32(1) + U16(0x0077) + U16(0x3001) + U32(0)).Data().substr(6),
       "the message properties do not parse", true, false},
      {"huge recipient count", good.Data() + Tnef().Attribute(kMessage, 0x00069004, U32(0xFFFFFFFF) + U32(0xFFFFFFFF)).Data().substr(6),
       "the recipient table does not parse", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TTnefReadResult result = ReadTnef(c.data);
    EXPECT_EQ(result.Error, c.error);
    // Only the presence of the subject is checked here, the one property that the damaged streams
    // share.
    EXPECT_EQ(result.Item.properties.Find(0x0037) != nullptr, c.subjectKept);
    EXPECT_EQ(result.ChecksumMismatch, c.checksumMismatch);
  }
}

std::string Fixture(const char* name) { return test::ReadFileBytes(test::TestDataPath(std::string("formats/tnef/") + name)); }

// Builds the name used to find a file in the expected folder. A long name counts only as 8-bit
// text, because the bytes of a UTF-16 one would not form a usable file name; otherwise the short
// name is taken, or an empty string if there is none.
std::string AttachmentName(const TMapiAttachment& attachment) {
  if (const TMapiValue* name = attachment.properties.Find(0x3707); name != nullptr && name->type == mtString8) return name->bytes;
  if (const TMapiValue* name = attachment.properties.Find(0x3704)) return name->bytes;
  return "";
}

TEST(TnefReader, RealFiles) {
  const TTnefReadResult twoFiles = ReadTnef(Fixture("two-files.tnef"));
  EXPECT_EQ(twoFiles.Error, "");
  EXPECT_FALSE(twoFiles.ChecksumMismatch);
  EXPECT_EQ(Bytes(twoFiles.Item.properties.Find(0x0037)), "two files");
  ASSERT_EQ(twoFiles.Item.attachments.size(), 2u);
  EXPECT_EQ(AttachmentName(twoFiles.Item.attachments[0]), "AUTHORS");
  EXPECT_EQ(Bytes(twoFiles.Item.attachments[0].properties.Find(0x3701)), Fixture("two-files.AUTHORS"));
  EXPECT_EQ(AttachmentName(twoFiles.Item.attachments[1]), "README");
  EXPECT_EQ(Bytes(twoFiles.Item.attachments[1].properties.Find(0x3701)), Fixture("two-files.README"));

  const TTnefReadResult rtf = ReadTnef(Fixture("rtf.tnef"));
  EXPECT_EQ(rtf.Error, "");
  // The body is stored as compressed RTF, so the reader hands it over as it is and DecompressRtf
  // does the rest. The comparison thus covers both steps.
  const TMapiValue* compressed = rtf.Item.properties.Find(0x1009);
  ASSERT_NE(compressed, nullptr);
  const TRtfDecompressed body = DecompressRtf(compressed->bytes);
  EXPECT_FALSE(body.Malformed);
  EXPECT_EQ(body.Rtf, Fixture("rtf.message.rtf"));

  // A file whose property list is damaged has to end in an ordinary error.
  const TTnefReadResult broken = ReadTnef(Fixture("oom.tnef"));
  EXPECT_EQ(broken.Error, "the message properties do not parse");
}

// The shared corpus, when present: every file reads, and every attachment another reader extracted
// (the _expected folder: <file>__<name>) is among ours with the same bytes. Text attachments there
// were stored with their line ends changed, so carriage returns are left out of the comparison.
TEST(TnefReader, CorpusSweepEveryFileAndAttachment) {
  const std::filesystem::path root = test::CorpusPath().parent_path() / "corpus-formats" / "tnef";
  // GTEST_SKIP returns from the test. If the root exists but one of the three folders does not,
  // the directory iterator throws and the test fails.
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "skipped: the shared formats corpus is not at " << root;
  const auto withoutCr = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  int files = 0, compared = 0;
  for (const auto& folder : {"apache-poi", "apache-tika", "mimekit"}) {
    for (const auto& entry : std::filesystem::directory_iterator(root / folder)) {
      const std::filesystem::path path = entry.path();
      if (path.extension() == ".eml") continue;
      SCOPED_TRACE(path.string());
      ++files;
      const TTnefReadResult result = ReadTnef(test::ReadFileBytes(path));
      const std::string stem = path.stem().string();
      // These two files are damaged and must report an error; every other file has to read without
      // one.
      if (stem == "oom" || stem == "panic") {
        EXPECT_NE(result.Error, "");
      } else {
        EXPECT_EQ(result.Error, "");
      }
      for (const TMapiAttachment& attachment : result.Item.attachments) {
        const std::filesystem::path expected = root / "_expected" / folder / (stem + "__" + AttachmentName(attachment));
        const TMapiValue* data = attachment.properties.Find(0x3701);
        // Leaves out attachments without data, those whose data is not plain binary, such as
        // objects, and those with no extracted counterpart.
        if (data == nullptr || data->type != mtBinary || !std::filesystem::exists(expected)) continue;
        ++compared;
        EXPECT_EQ(withoutCr(data->bytes), withoutCr(test::ReadFileBytes(expected))) << AttachmentName(attachment);
      }
    }
  }
  // Lower bounds on the work done. Without them a sweep that found no files, or matched no names,
  // would pass without comparing anything.
  EXPECT_GE(files, 25);
  EXPECT_GE(compared, 18);
}

}  // namespace
}  // namespace ostrel::formats
