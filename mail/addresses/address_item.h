#pragma once
// One e-mail address with its display name.

#include <string>
#include <string_view>

namespace ostrel::mail {

// An address ("user@domain") and a display name. Setting `Text` parses one address; reading it gives
// the written form (see EMailAddressText). Plain value type: copies are independent.
class TMailEMailAddressItem {
 public:
  TMailEMailAddressItem() = default;
  explicit TMailEMailAddressItem(std::u16string_view text) { SetText(text); }

  const std::u16string& Address() const { return FAddress; }
  void SetAddress(std::u16string value) { FAddress = std::move(value); }
  const std::u16string& Name() const { return FName; }
  void SetName(std::u16string value) { FName = std::move(value); }

  // The text form of the address; setting it parses one address (display names are not decoded).
  std::u16string Text() const;
  void SetText(std::u16string_view text);

  // The part of the address before its last "@", empty when it has none. Setting it keeps what
  // followed the first "@" (or the whole address when there is none) as the domain.
  std::u16string User() const;
  void SetUser(std::u16string_view value);
  // The part of the address after its last "@", empty when it has none. Setting it keeps what
  // preceded the first "@" (or the whole address when there is none) as the user.
  std::u16string Domain() const;
  void SetDomain(std::u16string_view value);

  void Assign(const TMailEMailAddressItem& other) {
    FAddress = other.FAddress;
    FName = other.FName;
  }

 private:
  std::u16string FAddress;
  std::u16string FName;
};

}  // namespace ostrel::mail
