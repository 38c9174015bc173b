#include "mail/loader/decoder_registry.h"

#include <mutex>
#include <utility>
#include <vector>

#include "mail/model/exceptions.h"
#include "mail/model/text_functions.h"

namespace ostrel::mail {

namespace {

struct RegisteredDecoder {
  std::u16string name;
  std::unique_ptr<TMailMessageDecoderInfo> info;
};

std::vector<RegisteredDecoder>& Registry() {
  static std::vector<RegisteredDecoder> decoders;
  return decoders;
}

}  // namespace

void TMailMessageDecoderList::RegisterDecoder(std::u16string name, std::unique_ptr<TMailMessageDecoderInfo> info) {
  Registry().push_back(RegisteredDecoder{std::move(name), std::move(info)});
}

TMailMessageDecoderInfo& TMailMessageDecoderList::ByName(std::u16string_view name) {
  for (auto& decoder : Registry())
    if (SameText(decoder.name, name)) return *decoder.info;
  throw EMailException("Message decoder not found: " + ToUtf8(name));
}

std::unique_ptr<TMailMessageDecoder> TMailMessageDecoderList::CheckForStart(TMailMessage& sender,
                                                                            std::string_view line) {
  for (auto& decoder : Registry()) {
    auto started = decoder.info->CheckForStart(sender, line);
    if (started) return started;
  }
  return nullptr;
}

}  // namespace ostrel::mail
