#include "Condivo.h"
#include "Platform/Console.h"

namespace Condivo {

int Run(std::vector<std::u16string>& arguments) {
  // References, not copies: an argument may be a password.
  std::u16string none;
  auto argument = [&](std::size_t k) -> std::u16string& { return k <= arguments.size() ? arguments[k - 1] : none; };
  // Each step acts only while nothing has run yet: at most one per run.
  bool pending = true;
  if (arguments.size() <= 1) {
    PrintUsage();
    pending = false;
  }
  if (pending && argument(1) == u"-p") {
    EncodeCommand(argument(2));
    pending = false;
  }
  if (pending && argument(1) == u"-c") Platform::WriteOutputLine(ConnectCommand(argument(2), argument(3), argument(4)));
  if (pending && argument(1) == u"-d") Platform::WriteOutputLine(DisconnectCommand(argument(2)));
  return 0;
}

}  // namespace Condivo
