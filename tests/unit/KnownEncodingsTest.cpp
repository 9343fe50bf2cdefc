/*
 * Checks that each stored encoding decodes to its password, after first making sure the build
 * still uses the default key and cipher constants.
 */
#include <gtest/gtest.h>

#include "BuildSettings.h"
#include "KnownEncodings.h"
#include "PasswordText.h"

namespace {

TEST(KnownEncodings, DecodeToTheirPasswords) {
  // The vectors were made with the default settings.
  ASSERT_EQ(std::u16string(BuildSettings::PasswordText::CipherKey), u"7");
  ASSERT_EQ(BuildSettings::Cipher::Multiplier, 52845u);
  ASSERT_EQ(BuildSettings::Cipher::Addend, 22719u);
  ASSERT_EQ(BuildSettings::PasswordText::TransportKey[0], 0xA7);

  std::vector<KnownEncoding> known = KnownEncodings();
  // At least ten entries guard against an empty or truncated data file.
  ASSERT_GE(known.size(), 10u);
  for (const KnownEncoding& k : known) EXPECT_EQ(Condivo::DecodePassword(k.encoded), k.clear);
}

}  // namespace
