// Share-root reduction of any path ends, and keeps what its rule says: of a
// UNC path (one that starts with two backslashes) the part before its
// fourth backslash, the whole path when it has fewer; of anything else
// nothing.
#include <cstdint>

#include "FunzioniBase.h"
#include "FuzzInput.h"

using FuzzInput::Require;

namespace {

// The rule, by counting, not by the reduction's own steps.
std::u16string KeptPrefix(const std::u16string& path) {
  if (!path.starts_with(u"\\\\")) return u"";
  int backslashes = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == u'\\' && ++backslashes == 4) return path.substr(0, i);
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units = FuzzInput::Units(data, size);
  for (const std::u16string& path : {FuzzInput::Bytes(data, size), units, u"\\\\" + units}) {
    std::u16string root = FunzioniBase::ShareRoot(path);
    Require(root == KeptPrefix(path), "the root is the path up to its fourth backslash, of UNC paths only");
    Require(FunzioniBase::ShareRoot(root) == root, "a root is its own root");
  }
  return 0;
}
