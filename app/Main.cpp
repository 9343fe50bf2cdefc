#include <exception>

#include "Condivo.h"
#include "Platform/Arguments.h"
#include "Platform/Console.h"
#include "Platform/Secrets.h"

namespace {

// The arguments, passwords among them, wiped however the run ends.
struct Arguments {
  std::vector<std::u16string> texts;
  ~Arguments() {
    for (std::u16string& text : texts) Platform::Wipe(text);
  }
};

}  // namespace

// The one place where failures nothing else handles end the run.
int main(int argc, char* argv[]) {
  // A password is in memory from the start: it came on the command line.
  Platform::KeepMemoryPrivate();
  try {
    Arguments arguments{Platform::CommandLineArguments(argc, argv)};
    return Condivo::Run(arguments.texts);
  } catch (const std::exception& failure) {
    try {
      Platform::WriteErrorLine(failure.what());
    } catch (...) {
    }
    return 1;
  }
}
