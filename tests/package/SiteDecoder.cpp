// Prints the password that argument 1 decodes to, one byte per character,
// in a build with a site's codec settings (see CMakeLists.txt).
#include <iostream>
#include <string>

#include "PasswordText.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::string encoded = argv[1];
  std::u16string clear = Condivo::DecodePassword(std::u16string(encoded.begin(), encoded.end()));
  std::cout << std::string(clear.begin(), clear.end());
  return 0;
}
