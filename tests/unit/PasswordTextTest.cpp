/*
 * Tests the password codec in PasswordText.h. HexEncodeXor and HexDecodeXor XOR bytes with a
 * repeating key and write or read two hex digits per byte, and EncodePassword and DecodePassword
 * are checked by length and round trip. EncodePassword draws two prefix characters from the
 * caller's RandomSource. PrefixOf reads them back by undoing the transport layer with the build's
 * TransportKey and then DUtils::DecryptText with CipherKey. The tests pin digit case, the keeping
 * of only each character's low byte, the 255-character limit, how invalid pairs decode and how
 * uniform the prefix draws are.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "BuildSettings.h"
#include "DUtils.h"
#include "PasswordText.h"
#include "TestText.h"

using Condivo::Bytes;
using Condivo::DecodePassword;
using Condivo::EncodePassword;
using Condivo::HexDecodeXor;
using Condivo::HexEncodeXor;
using TestText::Ascii;

namespace {

// One random source for the suite, as the program has one per run.
std::u16string Encode(const std::u16string& clear) {
  // Static, so every call in the suite continues one sequence of draws from a fixed seed. The run
  // repeats exactly, and successive encodings of the same text still get different prefixes, which
  // the uniformity test depends on.
  static Condivo::RandomSource random(20261216);
  return EncodePassword(clear, random);
}

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

bool IsLowerHex(const std::u16string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); });
}

// The two prefix characters an encoding was made with.
std::u16string PrefixOf(const std::u16string& encoded) {
  // Each UTF-16 unit is narrowed to one byte. Encodings hold only ASCII hex digits, as another
  // test checks, so nothing is dropped.
  Bytes transport = BytesOf(std::string(encoded.begin(), encoded.end()));
  Bytes key(std::begin(BuildSettings::PasswordText::TransportKey), std::end(BuildSettings::PasswordText::TransportKey));
  // The first two decrypted characters are the prefix drawn at encoding time.
  return DUtils::DecryptText(HexDecodeXor(key, transport), BuildSettings::PasswordText::CipherKey).substr(0, 2);
}

TEST(HexEncodeXor, XorsWithTheRepeatedKeyAndWritesLowerCasePairs) {
  struct Case {
    Bytes key, data;
    std::u16string text;
  };
  // Trace of the third case: key A7 over 00 A7 FF gives 00^A7=a7, A7^A7=00, FF^A7=58, so "a70058".
  // In the last case the two-byte key repeats over three zeros as 01 02 01. An empty key leaves
  // the data as it is.
  for (const Case& c : std::vector<Case>{{{}, {}, u""},
                                         {{}, {0x00, 0xFF, 0x1A}, u"00ff1a"},
                                         {{0xA7}, {0x00, 0xA7, 0xFF}, u"a70058"},
                                         {{0x01, 0x02}, {0, 0, 0}, u"010201"}})
    EXPECT_EQ(HexEncodeXor(c.key, c.data), c.text);
}

TEST(HexDecodeXor, ReadsPairsOfEitherCaseAndCountsInvalidPairsAs32) {
  struct Case {
    Bytes key;
    std::string text;
    std::u16string decoded;
  };
  using namespace std::string_literals;
  // A pair that is not two hex digits counts as 32. So "g0" under key A7 gives 0x20^0xA7=0x87, and
  // "-1 1+1xy" is four invalid pairs, so four blanks. Upper and lower case digits read alike.
  for (const Case& c : std::vector<Case>{{{}, "", u""},
                                         {{}, "4", u""},     // no complete pair
                                         {{}, "41a", u"A"},  // trailing odd character ignored
                                         {{}, "00ffFF1a", u"\x00\xFF\xFF\x1A"s},
                                         {{}, "zz", u" "},
                                         {{}, "-1 1+1xy", u"    "},  // signs, blanks, letters
                                         {{0xA7}, "a70058", u"\x00\xA7\xFF"s},
                                         {{0xA7}, "g0", u"\x87"},  // 32 ^ 0xA7
                                         {{0x01, 0x02}, "010201", u"\x00\x00\x00"s}})
    EXPECT_EQ(HexDecodeXor(c.key, BytesOf(c.text)), c.decoded) << c.text;
}

TEST(EncodePassword, WritesTwoLowerCaseDigitsPerCharacterPlusThePrefix) {
  // The size is two digits per byte for the password plus the two prefix characters. For example
  // "s3cret" has 6+2=8 bytes, so 16 digits. The euro sign counts as one character.
  for (std::u16string clear : {u"", u"x", u"s3cret", u"caff\xE8 \x20AC"}) {
    std::u16string encoded = Encode(clear);
    EXPECT_EQ(encoded.size(), 2 * (clear.size() + 2));
    EXPECT_TRUE(IsLowerHex(encoded));
  }
}

TEST(EncodePassword, RoundTripsKeepingTheLowByteOfEachCharacter) {
  std::u16string allBytes;
  for (char16_t c = 1; c < 256; ++c) allBytes += c;
  struct Case {
    std::u16string clear, decoded;
  };
  // Only each character's low byte survives. So U+20AC comes back as U+00AC, and escaped bytes
  // such as U+DCFF come back as U+00FF. allBytes starts at 1, not 0. A clear text of 257
  // characters decodes to its first 255.
  for (const Case& c : std::vector<Case>{{u"", u""},
                                         {u"s3cret", u"s3cret"},
                                         {u"with blanks and \"quotes\"", u"with blanks and \"quotes\""},
                                         {u"caff\xE8 \x20AC"
                                          u"5",
                                          u"caff\xE8 \xAC"
                                          u"5"},
                                         {u"\xDCFF\xDC80", u"\xFF\x80"},  // undecodable argument bytes
                                         {allBytes, allBytes},
                                         {std::u16string(255, u'p'), std::u16string(255, u'p')},
                                         {std::u16string(255, u'p') + u"qr", std::u16string(255, u'p')}})
    EXPECT_EQ(DecodePassword(Encode(c.clear)), c.decoded);
}

TEST(EncodePassword, PrefixCharactersOf128AndAboveSurvive) {
  // The pairs sit at the ends of the two prefix ranges (32 to 141 and 33 to 132) and on either
  // side of 128.
  for (auto [first, second] : {std::pair<char16_t, char16_t>{32, 33}, {127, 127}, {128, 128}, {141, 132}}) {
    std::u16string encoded = Condivo::EncodePasswordWithPrefix(first, second, u"pw");
    EXPECT_EQ(PrefixOf(encoded), (std::u16string{first, second}));
    EXPECT_EQ(DecodePassword(encoded), u"pw");
  }
}

TEST(EncodePassword, DrawsOnlyFromTheCallersSource) {
  // Two sources with the same seed give identical encodings, so EncodePassword's randomness comes
  // only from the source it is given.
  Condivo::RandomSource first(5), second(5);
  EXPECT_EQ(EncodePassword(u"pw", first), EncodePassword(u"pw", second));
}

TEST(EncodePassword, DrawsEachPrefixCharacterUniformlyOverItsRange) {
  // 22000 draws give 200 expected per value over the first prefix range of 110 values, and 220 per
  // value over the second range of 100 values.
  constexpr int Draws = 22000;
  std::vector<int> first(256), second(256);
  std::set<std::u16string> texts;
  for (int i = 0; i < Draws; ++i) {
    std::u16string encoded = Encode(u"same");
    texts.insert(encoded);
    std::u16string prefix = PrefixOf(encoded);
    // at() fails loudly on a prefix character of 256 or more instead of indexing past the vector.
    ++first.at(prefix[0]);
    ++second.at(prefix[1]);
  }
  auto check = [&](const std::vector<int>& counts, int low, int high) {
    // The expected count per value assumes a uniform draw over low..high inclusive.
    double expected = static_cast<double>(Draws) / (high - low + 1);
    double chiSquare = 0;
    for (int code = 0; code < 256; ++code) {
      if (code < low || code > high) {
        EXPECT_EQ(counts[code], 0) << "code " << code << " is outside " << low << "-" << high;
      } else {
        chiSquare += (counts[code] - expected) * (counts[code] - expected) / expected;
      }
    }
    // About 110 degrees of freedom: far above this is no longer uniform.
    EXPECT_LT(chiSquare, 200.0);
  };
  check(first, 32, 141);
  // The two ranges multiply to 110×100=11000 possible prefixes, the figure behind the
  // distinct-text check below.
  check(second, 33, 132);
  // 11000 possible prefixes: about 9500 distinct ones are expected.
  EXPECT_GT(texts.size(), 9000u);
}

TEST(DecodePassword, ReadsUpperCaseDigitsLikeLowerCase) {
  std::u16string encoded = Encode(u"Secret");
  std::u16string upper = encoded;
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char16_t c) { return c >= u'a' && c <= u'f' ? c - 32 : c; });
  // Stops the test passing trivially: the encoding must contain at least one digit from a to f for
  // the upper-case copy to differ.
  ASSERT_NE(upper, encoded);
  EXPECT_EQ(DecodePassword(upper), u"Secret");
}

TEST(DecodePassword, IgnoresATrailingOddCharacter) {
  std::u16string encoded = Encode(u"odd");
  // One extra digit leaves an odd count; the unpaired character is dropped and the rest decodes
  // normally.
  EXPECT_EQ(DecodePassword(encoded + u"f"), u"odd");
}

TEST(DecodePassword, TextsTooShortForAPasswordGiveTheEmptyOne) {
  // The empty password already encodes to four digits, so every text of five characters or fewer
  // decodes to the empty password.
  for (std::u16string text : {u"", u"a", u"ab", u"abc", u"abcd", u"abcde"})
    EXPECT_EQ(DecodePassword(text), u"") << text.size();
}

TEST(DecodePassword, CountsAnInvalidPairAs32) {
  std::u16string encoded = Encode(u"abcdef");
  std::u16string invalid = encoded, as32 = encoded;
  // Offset 6 is the fourth pair: the two prefix pairs, then 'a', then this pair for 'b'. "20" is
  // 32 in hex, so both texts must decode alike.
  invalid.replace(6, 2, u"x?");
  as32.replace(6, 2, u"20");
  EXPECT_EQ(DecodePassword(invalid), DecodePassword(as32));
  EXPECT_NE(DecodePassword(invalid), u"abcdef");
}

TEST(DecodePassword, WideCharactersNeverPassForHexDigits) {
  // U+0130 and U+0161 have the low bytes of '0' and 'a'.
  std::u16string encoded = Encode(u"abcdef");
  std::u16string wide = encoded, invalid = encoded;
  // These must decode like the invalid "zz", never like the digits their low bytes spell.
  wide.replace(6, 2, u"\x0130\x0161");
  invalid.replace(6, 2, u"zz");
  EXPECT_EQ(DecodePassword(wide), DecodePassword(invalid));
}

TEST(DecodePassword, KeepsAtMost255Characters) {
  // 300 characters are encoded, and decoding keeps only the first 255.
  std::u16string clear(300, u'k');
  EXPECT_EQ(DecodePassword(Encode(clear)), std::u16string(255, u'k'));
}

}  // namespace
