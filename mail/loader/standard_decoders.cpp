#include <memory>
#include <mutex>

#include "mail/loader/decoder_registry.h"
#include "mail/loader/mime_decoder.h"
#include "mail/loader/uue_decoder.h"

namespace ostrel::mail {

void RegisterStandardMessageDecoders() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    TMailMessageDecoderList::RegisterDecoder(u"MIME", std::make_unique<TMailMessageDecoderInfoMIME>());
    TMailMessageDecoderList::RegisterDecoder(u"UUE", std::make_unique<TMailMessageDecoderInfoUUE>());
  });
}

}  // namespace ostrel::mail
