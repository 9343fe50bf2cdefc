// Prints the encoding of argument 1 made by a build with other codec
// settings (see CMakeLists.txt): a password no default build decodes right.
#include <iostream>
#include <string>

#include <random>

#include "PasswordText.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string clear = argv[1];
  Condivo::RandomSource random(std::random_device{}());
  std::u16string encoded = Condivo::EncodePassword(std::u16string(clear.begin(), clear.end()), random);
  std::cout << std::string(encoded.begin(), encoded.end()) << "\n";
  return 0;
}
