// One user per server in any spelling: user names compare without case,
// a missing domain is the default domain (the workgroup, WORKGROUP here),
// and the answer never depends on the order the spellings come in.
#include <algorithm>

#include "GvfsTest.h"

using namespace GvfsTest;

namespace {

class GvfsUsers : public GvfsSession {};

TEST_F(GvfsUsers, TheSameAnswersInEveryOrderOfSpellings) {
  // One share of the server for each spelling, so that each asks the rule
  // and none is answered by the share being reachable already.
  const std::vector<std::string> shares = {"docs", "dock", "my docs", "caff\xC3\xA8"};
  std::vector<std::string> spellings = {"OTHER\\alice", "WORKGROUP\\alice", "ALICE", "alice"};
  auto sameAs = [](const std::string& a, const std::string& b) {
    return (a == "OTHER\\alice") == (b == "OTHER\\alice");
  };
  std::sort(spellings.begin(), spellings.end());
  int orders = 0;
  auto start = Clock::now();
  do {
    std::string order;
    for (std::size_t k = 0; k < spellings.size(); ++k) {
      const std::string host = "\\\\127.0.0.1\\" + shares[k];
      Outcome outcome = Condivo({"-c", host, spellings[k], alice});
      std::string expected = k == 0 || sameAs(spellings[0], spellings[k])
                                 ? "Connesso a  \"" + host + "\""
                                 : "Connessione \"" + host + "\" gia' presente.";
      EXPECT_EQ(outcome.out, Line(expected)) << "order " << orders << ": " << spellings[k] << " after " << order;
      order += spellings[k] + " ";
    }
    UnmountAll();
    ++orders;
  } while (std::next_permutation(spellings.begin(), spellings.end()));
  EXPECT_EQ(orders, 24);
  std::cout << "24 orders of 4 connects: " << Since(start).count() << " ms\n";
}

}  // namespace
