#include "app/core/converted_message.h"

#include <fstream>
#include <iterator>

#include "app/core/archive_messages.h"
#include "formats/mapi/mapi_message.h"
#include "formats/outlook/msg_reader.h"
#include "formats/tnef/tnef_reader.h"
#include "mail/model/exceptions.h"
#include "mail/model/stream.h"

namespace ostrel::core {

namespace {

// The first bytes of a regular file; nothing for a FIFO, a device or a folder, which are read once,
// by the reader itself (opening a FIFO here would consume what the reader is waiting for).
std::string ReadHead(const std::filesystem::path& path, std::size_t count) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return {};
  std::ifstream file(path, std::ios::binary);
  std::string head(count, '\0');
  file.read(head.data(), static_cast<std::streamsize>(count));
  head.resize(static_cast<std::size_t>(file.gcount()));
  return head;
}

std::string ReadAll(const std::filesystem::path& path) {
  mail::TMailFileStream stream(path.native(), mail::TMailFileStream::Mode::Read);
  std::string bytes(static_cast<std::size_t>(stream.Size()), '\0');
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t read = stream.Read(bytes.data() + done, bytes.size() - done);
    if (read == 0) break;
    done += read;
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace

TMessageFileKind MessageFileKind(const std::filesystem::path& path) {
  const std::string head = ReadHead(path, 8);
  if (formats::IsCompoundFile(head)) return TMessageFileKind::Outlook;
  if (formats::IsTnef(head)) return TMessageFileKind::Tnef;
  return TMessageFileKind::Internet;
}

std::optional<std::string> ConvertedMessage(const std::filesystem::path& path) {
  const TMessageFileKind kind = MessageFileKind(path);
  if (kind == TMessageFileKind::Internet) return std::nullopt;
  const std::string bytes = ReadAll(path);
  if (kind == TMessageFileKind::Tnef) {
    // The TNEF reader keeps whatever it read before a problem: a best-effort item.
    return formats::MapiItemToInternetMessage(formats::ReadTnef(bytes).Item);
  }
  try {
    return formats::MapiItemToInternetMessage(formats::ReadMsgItem(bytes));
  } catch (const formats::EOutlookFormatError& error) {
    throw mail::EMailMessageCannotLoad("Cannot read Outlook item " + path.string() + ": " + error.what());
  }
}

std::string InternetMessageBytes(const std::filesystem::path& path) {
  if (auto converted = ConvertedMessage(path)) return std::move(*converted);
  return ReadAll(path);
}

std::string InternetMessageBytes(const TMessageRef& message) {
  return message.item.empty() ? InternetMessageBytes(message.file) : ArchiveMessageBytes(message);
}

void SaveInternetMessage(const std::filesystem::path& messageFile, const std::filesystem::path& target) {
  SaveInternetMessage(TMessageRef{messageFile, {}}, target);
}

void SaveInternetMessage(const TMessageRef& message, const std::filesystem::path& target) {
  const std::string bytes = InternetMessageBytes(message);
  mail::TMailFileStream out(target.native(), mail::TMailFileStream::Mode::CreateTruncate);
  out.Write(bytes);
  out.Close();
}

}  // namespace ostrel::core
