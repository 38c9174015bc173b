/*
 * Builds the input of the index tests in memory: mail messages, small PDF files and ZIP archives,
 * and turns search results into names that are easy to compare. MessageText assembles a message
 * from a FixtureMessage, encoding non-ASCII headers and all attachments with Base64. TinyPdf and
 * ZipOf return complete file contents, which tests can use directly or attach to such a message.
 * HitNames runs a query and reduces the hits to a set, so their order and repeats do not matter.
 */
#include "tests/index/index_fixture.h"

#include <zip.h>

#include <filesystem>
#include <stdexcept>

namespace ostrel::test {

std::string Base64(std::string_view bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t line = 0;
  // Takes three bytes at a time and gives four characters. Missing bytes count as 0 and their
  // characters become '=': "Ma" gives "TWE=".
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const unsigned b0 = static_cast<unsigned char>(bytes[i]);
    const unsigned b1 = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0;
    const unsigned b2 = i + 2 < bytes.size() ? static_cast<unsigned char>(bytes[i + 2]) : 0;
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += i + 1 < bytes.size() ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[b2 & 63] : '=';
    // A line is full at 76 characters, which is 57 input bytes. Below, only an unfinished line
    // still needs its line end, so the output ends in exactly one, and empty input gives an empty
    // string.
    if ((line += 4) >= 76) {
      out += "\r\n";
      line = 0;
    }
  }
  if (line) out += "\r\n";
  return out;
}

namespace {

bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 127) return false;
  }
  return true;
}

std::string HeaderText(std::string_view text) {
  if (IsAscii(text)) return std::string(text);
  std::string encoded = Base64(text);
  while (!encoded.empty() && (encoded.back() == '\n' || encoded.back() == '\r')) encoded.pop_back();
  std::string joined;
  // Base64 also breaks the text after every 57 bytes, and a line break inside an encoded word
  // would damage the header, so the inner ones have to go as well.
  for (const char c : encoded) {
    if (c != '\r' && c != '\n') joined += c;
  }
  return "=?UTF-8?B?" + joined + "?=";
}

// "Name <address>" with only the name encoded.
std::string AddressHeaderText(std::string_view text) {
  // The last '<' is taken, so one inside the name does no harm. Text without a '<', or starting
  // with it, has no separate name and is treated as a whole.
  const std::size_t open = text.rfind('<');
  if (open == std::string_view::npos || open == 0) return HeaderText(text);
  std::string_view name = text.substr(0, open);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return HeaderText(name) + " " + std::string(text.substr(open));
}

}  // namespace

std::string MessageText(const FixtureMessage& message) {
  std::string text = "From: " + AddressHeaderText(message.from) + "\r\n";
  if (!message.to.empty()) text += "To: " + AddressHeaderText(message.to) + "\r\n";
  text += "Subject: " + HeaderText(message.subject) + "\r\n";
  text += "Date: " + message.date + "\r\n";
  text += "MIME-Version: 1.0\r\n";
  // Inserted as they are, so every extra header must bring its own line end. They have to stand
  // before Content-Type, whose blank line closes the header block.
  text += message.extraHeaders;
  if (message.attachments.empty()) {
    text += "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
    text += message.body + "\r\n";
    return text;
  }
  text += "Content-Type: multipart/mixed; boundary=\"=-fixture-=\"\r\n\r\n";
  text += "--=-fixture-=\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n";
  text += message.body + "\r\n";
  for (const auto& attachment : message.attachments) {
    text += "--=-fixture-=\r\nContent-Type: " + attachment.contentType + "; name=\"" + attachment.name + "\"\r\n";
    text += "Content-Disposition: attachment; filename=\"" + attachment.name + "\"\r\n";
    // Base64 ends its output with a line break, so the next boundary starts on a line of its own,
    // as MIME requires.
    text += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64(attachment.bytes);
  }
  text += "--=-fixture-=--\r\n";
  return text;
}

std::set<std::string> HitNames(index::IndexSearch& search, std::string_view query) {
  index::SearchOptions options;
  options.limit = 0;
  std::set<std::string> names;
  for (const auto& hit : search.Search(query, options).hits) {
    std::string name = std::filesystem::path(hit.message.reference.path).filename().string();
    // An item inside a container file is shown as "file#item", which keeps several hits from one
    // file apart.
    if (!hit.message.reference.item.empty()) name += "#" + hit.message.reference.item;
    names.insert(name);
  }
  return names;
}

// The text goes into a PDF string unescaped, so it must not contain parentheses or backslashes.
std::string TinyPdf(std::string_view text) {
  const std::string stream = "BT /F1 18 Tf 20 100 Td (" + std::string(text) + ") Tj ET";
  // An object's number is its position plus 1, and references such as "4 0 R" rely on that.
  // Reordering the list means renumbering them.
  const std::vector<std::string> objects = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 600 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
      "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
  };
  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    // Taken before the object is appended, because the cross-reference table needs the offset of
    // its first byte.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    char line[32];
    // Each entry has to be exactly 20 bytes long, with 10 digits, 5 digits, the letter and a
    // two-character line end, because PDF readers find entries by multiplication.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

std::string ZipOf(const std::vector<std::pair<std::string, std::string>>& members) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
  zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
  if (!archive) throw std::runtime_error("cannot make a zip");
  // zip_close releases the archive's hold on the buffer. The extra reference keeps it alive for
  // reading the result, and zip_source_free at the end gives it back.
  zip_source_keep(target);
  for (const auto& [name, bytes] : members) {
    // The last argument 0 leaves ownership with the caller: libzip reads these bytes only in
    // zip_close, so members has to stay unchanged until then.
    zip_source_t* member = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    zip_file_add(archive, name.c_str(), member, ZIP_FL_OVERWRITE);
  }
  zip_close(archive);
  std::string out;
  zip_source_open(target);
  // The finished size is known only after closing, so it is read off as the position at the end
  // before going back to the start.
  zip_source_seek(target, 0, SEEK_END);
  const zip_int64_t size = zip_source_tell(target);
  zip_source_seek(target, 0, SEEK_SET);
  out.resize(static_cast<std::size_t>(size));
  zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size));
  zip_source_close(target);
  zip_source_free(target);
  zip_error_fini(&error);
  return out;
}

}  // namespace ostrel::test
