/*
 * Tests the key handling and the byte cipher. A key is first written as hex text, and a checksum
 * weighs each code unit of that text by its position and refuses results above 16 bits. A
 * compile-time check must agree with that limit. The cipher tests cover round trips, output width,
 * the first character, how far a changed character spreads and the effect of a wrong key.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "DUtils.h"

using DUtils::DecryptText;
using DUtils::EncryptText;

namespace {

std::u16string AllBytes() {
  // Each code unit from 0 to 255 appears once, for 256 units in all.
  std::u16string text;
  for (char16_t c = 0; c < 256; ++c) text += c;
  return text;
}

TEST(KeyToHex, WritesEachUnitInUpperCaseWithAtLeastTwoDigits) {
  struct Case {
    std::u16string key, hex;
  };
  // Units take as many digits as they need, with no padding beyond two: 0x100 becomes "100", so
  // the hex length varies from unit to unit.
  for (const Case& c : std::vector<Case>{{u"", u""},
                                         {u"7", u"37"},
                                         {u"\n", u"0A"},
                                         {u"\xFF", u"FF"},
                                         {u"\x100", u"100"},
                                         {u"\xABCD", u"ABCD"},
                                         {u"Az", u"417A"}})
    EXPECT_EQ(DUtils::KeyToHex(c.key), c.hex);
}

TEST(KeyChecksum, WeighsEachCodeByItsPosition) {
  EXPECT_EQ(DUtils::KeyChecksum(u""), 0);
  // Positions count from 1: 1 * 0x33 + 2 * 0x37 = 51 + 110 = 161.
  EXPECT_EQ(DUtils::KeyChecksum(u"37"), 1 * 0x33 + 2 * 0x37);
  EXPECT_EQ(DUtils::KeyChecksum(u"\xFFFF"), 0xFFFF);
}

TEST(KeyChecksum, RaisesARangeErrorInsteadOfWrapping) {
  // 0xFFFF + 2 * 1 = 65537 no longer fits in 16 bits; EncryptText refuses a 40-character key by
  // the same limit.
  EXPECT_THROW(DUtils::KeyChecksum(u"\xFFFF\x0001"), std::range_error);
  EXPECT_THROW(DUtils::KeyChecksum(std::u16string(100, u'Z')), std::range_error);
  EXPECT_THROW(EncryptText(u"x", std::u16string(40, u'Z')), std::range_error);
}

// The compile-time check of the build's key must refuse exactly the keys
// that would fail at run time.
TEST(KeyChecksumFits, AgreesWithTheRunTimeChecksum) {
  // The two runs of Z straddle the limit: 23 Zs give the hex text 5A repeated, and the checksum 53
  // * 529 + 65 * 552 = 63917, while 24 Zs give 53 * 576 + 65 * 600 = 69528, too large.
  const std::vector<std::u16string> keys = {u"",
                                            u"0",
                                            u"9",
                                            u"key",
                                            u"\x100\xABCD",
                                            std::u16string(23, u'Z'),
                                            std::u16string(24, u'Z'),
                                            std::u16string(100, u'7')};
  for (const std::u16string& key : keys) {
    bool throws = false;
    try {
      DUtils::KeyChecksum(DUtils::KeyToHex(key));
    } catch (const std::range_error&) {
      throws = true;
    }
    // The size is printed so a failing key can be told apart from the others.
    EXPECT_EQ(DUtils::KeyCore::KeyChecksumFits(key), !throws) << key.size();
  }
}

TEST(Cipher, RoundTripsEveryTextOfBytes) {
  // Every pair must keep the length, stay within one byte per unit and decrypt back to the
  // original; an empty text stays empty.
  for (const std::u16string& plain :
       {std::u16string(), std::u16string(u"a"), std::u16string(u"s3cret"), AllBytes(), std::u16string(1000, u'\xFF')}) {
    for (const std::u16string& key : {std::u16string(u"7"), std::u16string(u"0"), std::u16string(u"longer key")}) {
      std::u16string cipher = EncryptText(plain, key);
      ASSERT_EQ(cipher.size(), plain.size());
      for (char16_t c : cipher) EXPECT_LE(c, 255);
      EXPECT_EQ(DecryptText(cipher, key), plain);
    }
  }
}

TEST(Cipher, KeepsOnlyTheLowByteOfWideCharacters) {
  // Only the low byte survives: 0x20AC comes back as 0xAC and 0x4141 as 0x41.
  std::u16string cipher = EncryptText(u"\x20AC\x00E8\x4141", u"7");
  EXPECT_EQ(DecryptText(cipher, u"7"), u"\x00AC\x00E8\x0041");
}

TEST(Cipher, FirstCharacterIsInputXorHighByteOfInitialState) {
  // A one-digit key has a checksum below 256: the first byte passes unchanged.
  for (char16_t digit = u'0'; digit <= u'9'; ++digit) EXPECT_EQ(EncryptText(u"Q", std::u16string(1, digit))[0], u'Q');
  // "ZZ" -> "5A5A" -> 602, whose high byte is 2.
  ASSERT_EQ(DUtils::KeyChecksum(DUtils::KeyToHex(u"ZZ")), 602);
  EXPECT_EQ(EncryptText(u"Q", u"ZZ")[0], u'Q' ^ 2);
  // The initial state has 16 bits: its top bit counts for the first
  // character, though never again after the first update.
  const std::u16string wide(23, u'Z');
  ASSERT_EQ(DUtils::KeyChecksum(DUtils::KeyToHex(wide)), 63917);
  // 63917 >> 8 is 249, above 127, so the state's top bit does change this character.
  EXPECT_EQ(EncryptText(u"Q", wide)[0], u'Q' ^ (63917 >> 8));
  EXPECT_EQ(DecryptText(std::u16string(1, u'Q' ^ (63917 >> 8)), wide), u"Q");
}

TEST(Cipher, TextBelow128StaysBelow128AfterTheFirstCharacter) {
  std::u16string plain;
  // Units 0 to 127 repeat; only positions from 1 on are checked.
  for (int i = 0; i < 500; ++i) plain += static_cast<char16_t>(i % 128);
  std::u16string cipher = EncryptText(plain, u"ZZ");
  for (std::size_t i = 1; i < cipher.size(); ++i) ASSERT_LT(cipher[i], 128) << "at " << i;
}

TEST(Cipher, ChangingOneCipherCharacterChangesThatOutputAndTheFollowingOnes) {
  std::u16string plain = u"the same plain text for both";
  std::u16string cipher = EncryptText(plain, u"7");
  // Flipping one bit at position 5 leaves positions 0 to 4 intact, changes position 5 and alters
  // what follows, so decryption depends on the cipher units before each position.
  cipher[5] ^= 1;
  std::u16string changed = DecryptText(cipher, u"7");
  EXPECT_EQ(changed.substr(0, 5), plain.substr(0, 5));
  EXPECT_NE(changed[5], plain[5]);
  EXPECT_NE(changed.substr(6), plain.substr(6));
}

TEST(Cipher, AnotherKeyGivesOtherTextOfTheSameLength) {
  std::u16string plain = u"a password of some length";
  std::u16string cipher = EncryptText(plain, u"ZZ");
  EXPECT_NE(EncryptText(plain, u"Z"), cipher);
  // A wrong key gives no error, only different text of the same length.
  std::u16string wrong = DecryptText(cipher, u"3");
  EXPECT_EQ(wrong.size(), plain.size());
  EXPECT_NE(wrong, plain);
}

}  // namespace
