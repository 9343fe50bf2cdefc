/*
 * Returns argv's arguments after the program name in argv[0], each passed through Utf8ToUtf16, in
 * order.
 */
#include "Platform/Arguments.h"

#include "Utf8.h"

namespace Platform {

std::vector<std::u16string> CommandLineArguments(int argc, char* argv[]) {
  std::vector<std::u16string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(Utf8ToUtf16(argv[i]));
  return arguments;
}

}  // namespace Platform
