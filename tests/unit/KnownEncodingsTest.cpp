#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "Condivo.h"
#include "KnownEncodings.h"

namespace {

TEST(KnownEncodings, DecodeToTheirPasswords) {
  // The vectors were made with the default settings.
  ASSERT_EQ(std::u16string(BuildSettings::CipherKey), u"7");
  ASSERT_EQ(BuildSettings::CipherMultiplier, 52845u);
  ASSERT_EQ(BuildSettings::CipherAddend, 22719u);
  ASSERT_EQ(BuildSettings::TransportKey[0], 0xA7);

  std::vector<KnownEncoding> known = KnownEncodings();
  ASSERT_GE(known.size(), 10u);
  for (const KnownEncoding& k : known) EXPECT_EQ(Condivo::DecodePassword(k.encoded), k.clear);
}

}  // namespace
