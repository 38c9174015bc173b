#include "mail/writer/mime_writer.h"

#include <sys/random.h>

#include <cerrno>
#include <random>

#include "mail/writer/header_values.h"

namespace ostrel::mail {

namespace {

void RandomBytes(unsigned char* data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = getrandom(data + done, size - done, 0);
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (got < 0 && errno != EINTR) {
      // No getrandom (very old kernels): the library's nondeterministic source.
      std::random_device device;
      for (; done < size; ++done) data[done] = static_cast<unsigned char>(device());
    }
  }
}

}  // namespace

std::string NewBoundary() {
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyz012345";
  unsigned char random[24];
  RandomBytes(random, sizeof random);
  std::string boundary = "=_ostrel_";
  for (unsigned char byte : random) boundary.push_back(kDigits[byte & 31]);
  return boundary;
}

std::string Base64Lines(std::string_view bytes) {
  const std::string encoded = Base64Text(bytes);
  std::string out;
  out.reserve(encoded.size() + encoded.size() / 76 * 2 + 2);
  for (std::size_t at = 0; at < encoded.size(); at += 76) {
    out.append(encoded, at, 76);
    out += "\r\n";
  }
  return out;
}

std::string QuotedPrintableLines(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  std::size_t column = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    if (c == '\n' || c == '\r') {
      out += "\r\n";
      column = 0;
      continue;
    }
    const bool lineEnd = i + 1 == bytes.size() || bytes[i + 1] == '\n' || bytes[i + 1] == '\r';
    const bool plain = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !lineEnd);
    const std::size_t width = plain ? 1 : 3;
    if (column + width > 75) {
      out += "=\r\n";
      column = 0;
    }
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out += {'=', kHex[c >> 4], kHex[c & 15]};
    }
    column += width;
  }
  if (column != 0) out += "\r\n";
  return out;
}

std::string MimeEntity(const TMailHeaderWriter& headers, std::string_view body) {
  std::string out = headers.Text();
  out += "\r\n";
  out += body;
  return out;
}

std::string TextEntity(std::string_view subtype, std::string_view utf8) {
  TMailHeaderWriter headers;
  headers.AddContentType("text/" + std::string(subtype), {{"charset", u"UTF-8"}});
  headers.AddKeyword("Content-Transfer-Encoding", "quoted-printable");
  return MimeEntity(headers, QuotedPrintableLines(utf8));
}

TMailMultipartBody MultipartBody(const std::vector<std::string>& parts) {
  TMailMultipartBody result;
  // A collision needs 120 random bits to match; the loop is there so that even a part made to hold
  // the boundary (it cannot know it) never ends the multipart early.
  for (;;) {
    result.boundary = NewBoundary();
    const std::string delimiter = "--" + result.boundary;
    bool found = false;
    for (const std::string& part : parts)
      if (part.find(delimiter) != std::string::npos) found = true;
    if (!found) break;
  }
  for (const std::string& part : parts) {
    result.body += "--" + result.boundary + "\r\n";
    result.body += part;
    result.body += "\r\n";
  }
  result.body += "--" + result.boundary + "--\r\n";
  return result;
}

std::string MultipartEntity(std::string_view subtype, const std::vector<std::string>& parts,
                            const std::vector<TMailParameterValue>& parameters) {
  TMailMultipartBody body = MultipartBody(parts);
  std::vector<TMailParameterValue> all{{"boundary", std::u16string(body.boundary.begin(), body.boundary.end()), true}};
  all.insert(all.end(), parameters.begin(), parameters.end());
  TMailHeaderWriter headers;
  headers.AddContentType("multipart/" + std::string(subtype), all);
  return MimeEntity(headers, body.body);
}

}  // namespace ostrel::mail
