#include "service/hmac_sha256.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/sha256.h"

namespace ostrel::service {
namespace {

// RFC 4231 test cases 1, 2, 6 and 7 (6 and 7 use a key longer than the block, which is hashed first).
TEST(HmacSha256, Rfc4231) {
  const struct {
    const char* name;
    std::string key;
    std::string message;
    const char* expected;
  } cases[] = {
      {"case 1", std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"case 2", "Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {"case 6", std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {"case 7", std::string(131, '\xaa'),
       "This is a test using a larger than block-size key and a larger than block-size data. The key needs "
       "to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto digest = HmacSha256(c.key, c.message);
    EXPECT_EQ(core::ToHex(digest.data(), digest.size()), c.expected);
  }
}

}  // namespace
}  // namespace ostrel::service
