#include "KnownEncodings.h"

#include <string_view>

#include "TestText.h"

namespace {

// tests/data/known-encodings.tsv, embedded at build time so that no run
// depends on where the source tree is (Wine sees other paths).
constexpr std::string_view Data =
#include "known-encodings.inc"
    ;

}  // namespace

std::vector<KnownEncoding> KnownEncodings() {
  std::vector<KnownEncoding> all;
  std::size_t start = 0;
  while (start < Data.size()) {
    std::size_t end = Data.find('\n', start);
    if (end == std::string_view::npos) end = Data.size();
    std::string_view line = Data.substr(start, end - start);
    start = end + 1;
    if (line.empty() || line.front() == '#') continue;
    std::size_t tab = line.find('\t');
    all.push_back({TestText::FromUtf8(line.substr(0, tab)),
                   tab == std::string_view::npos ? u"" : TestText::FromUtf8(line.substr(tab + 1))});
  }
  return all;
}
