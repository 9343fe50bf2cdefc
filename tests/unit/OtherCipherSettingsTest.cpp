// Linked against the codec compiled with another cipher multiplier and
// addend: passwords encoded by a default build must not come back.
#include <gtest/gtest.h>

#include "KnownEncodings.h"
#include "PasswordText.h"

namespace {

TEST(OtherCipherSettings, DecodeDefaultEncodingsToOtherPasswordsOfTheSameLength) {
  for (const KnownEncoding& known : KnownEncodings()) {
    if (known.clear.empty()) continue;  // nothing to get wrong
    std::u16string decoded = Condivo::DecodePassword(known.encoded);
    EXPECT_EQ(decoded.size(), known.clear.size());
    EXPECT_NE(decoded, known.clear);
  }
}

TEST(OtherCipherSettings, StillRoundTripTheirOwnEncodings) {
  Condivo::RandomSource random(7);
  EXPECT_EQ(Condivo::DecodePassword(Condivo::EncodePassword(u"s3cret", random)), u"s3cret");
}

}  // namespace
