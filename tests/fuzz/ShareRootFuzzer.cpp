// Share-root reduction of any path ends, gives a prefix of its input with
// at most three backslashes, and is empty unless the input is a UNC path.
#include <cstdint>

#include "FunzioniBase.h"
#include "FuzzInput.h"

using FuzzInput::Require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string units = FuzzInput::Units(data, size);
  for (const std::u16string& path : {FuzzInput::Bytes(data, size), units, u"\\\\" + units}) {
    std::u16string root = FunzioniBase::ShareRoot(path);
    Require(path.starts_with(root), "the root is a prefix of the path");
    Require(FunzioniBase::CountChar(root, u'\\') <= 3, "at most three backslashes");
    Require(root.empty() || root.starts_with(u"\\\\"), "only UNC paths have a root");
    Require(FunzioniBase::ShareRoot(root) == root, "a root is its own root");
  }
  return 0;
}
