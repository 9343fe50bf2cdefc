#include <exception>

#include "Condivo.h"
#include "Platform/Arguments.h"
#include "Platform/Console.h"

// The one place where failures nothing else handles end the run.
int main(int argc, char* argv[]) {
  try {
    return Condivo::Run(Platform::CommandLineArguments(argc, argv));
  } catch (const std::exception& failure) {
    try {
      Platform::WriteErrorLine(failure.what());
    } catch (...) {
    }
    return 1;
  }
}
