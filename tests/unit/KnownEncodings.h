// Encodings made once by a build with the default settings, kept so every
// later build (the Windows one included) is checked against the same texts.
#pragma once

#include <string>
#include <vector>

struct KnownEncoding {
  std::u16string encoded;
  std::u16string clear;
};

std::vector<KnownEncoding> KnownEncodings();
