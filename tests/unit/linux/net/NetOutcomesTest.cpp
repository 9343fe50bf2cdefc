/*
 * Tests NetOutcomes.h. Each Outcome row of OutcomeTable is keyed by Stage, error Domain and code
 * and gives an optional Windows result. A row with no result leaves the failure to the probes.
 * Cases holds one expectation per row plus catch-all and unmatched codes, and the checks run in
 * both directions: Classify against every case, every row against a case, and every OwnOutcome
 * against a case. The table is also checked for repeated rows, rows after a catch-all and empty
 * meanings. A second part checks ShortageOf and ThrowIfShortage, which turn running out of files
 * or memory into a std::system_error carrying the errno value.
 */
#include "NetOutcomes.h"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <system_error>
#include <tuple>

using namespace LinuxNet;

namespace {

// The empty result: Classify gives no Windows code, as for a mount failure the probes must look
// into.
constexpr std::optional<DWORD> None = std::nullopt;

// How a case is answered: by a row that names its code, by the catch-all of
// its stage and domain, or by no row at all.
enum Kind { Row, CatchAll, NoRow };

struct Case {
  Kind kind;
  Stage stage;
  Domain domain;
  int code;
  std::optional<DWORD> result;
};

// Every row of the table has its case here, so that deleting any one row,
// or changing its code, fails a test below.
const std::vector<Case> Cases = {{Row, Stage::Request, Domain::Own, Done, 0},
                                 {Row, Stage::Request, Domain::Own, NoRecord, 87},
                                 {Row, Stage::Request, Domain::Own, OtherResourceType, 66},
                                 {Row, Stage::Request, Domain::Own, LocalDeviceName, 1200},
                                 {Row, Stage::Request, Domain::Own, NoServerName, 53},
                                 {Row, Stage::Request, Domain::Own, NotAShareName, 67},
                                 {Row, Stage::Request, Domain::Own, NotADiskShare, 66},
                                 {Row, Stage::Request, Domain::Own, ConnectedWithSameUser, 0},
                                 {Row, Stage::Request, Domain::Own, ConnectedWithOtherUser, 1219},
                                 {Row, Stage::Request, Domain::Own, NotAShareRoot, 2250},
                                 {Row, Stage::Request, Domain::Own, NoSuchConnection, 2250},
                                 {Row, Stage::Request, Domain::Own, FilesOpenOnShare, 2401},
                                 {Row, Stage::Request, Domain::Own, UnusableUserName, 1326},
                                 {Row, Stage::Session, Domain::Own, SessionBusy, 170},
                                 {Row, Stage::Session, Domain::Own, NoSessionBus, 1222},
                                 {Row, Stage::Session, Domain::Own, NoProbeLibrary, 59},
                                 {Row, Stage::Session, Domain::Own, NoSmbBackend, 1222},
                                 {Row, Stage::Session, Domain::Own, NoGvfsClient, 1222},
                                 {Row, Stage::Session, Domain::Own, Interrupted, 1223},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_ALREADY_MOUNTED, 0},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_FAILED_HANDLED, 1326},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_PERMISSION_DENIED, 1326},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_NOT_FOUND, 67},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_HOST_NOT_FOUND, 53},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_HOST_UNREACHABLE, 53},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_NETWORK_UNREACHABLE, 53},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_CONNECTION_REFUSED, 53},
                                 {NoRow, Stage::Mount, Domain::GioIo, G_IO_ERROR_TIMED_OUT, None},
                                 {Row, Stage::Mount, Domain::GioIo, G_IO_ERROR_CANCELLED, 1223},
                                 {NoRow, Stage::Mount, Domain::GioIo, G_IO_ERROR_FAILED, None},
                                 {NoRow, Stage::Mount, Domain::GioIo, G_IO_ERROR_NOT_SUPPORTED, None},
                                 {NoRow, Stage::Mount, Domain::GioIo, 12345, None},
                                 {Row, Stage::Mount, Domain::DBus, G_DBUS_ERROR_SERVICE_UNKNOWN, 1222},
                                 {Row, Stage::Mount, Domain::DBus, G_DBUS_ERROR_NAME_HAS_NO_OWNER, 1222},
                                 {Row, Stage::Mount, Domain::DBus, G_DBUS_ERROR_DISCONNECTED, 1222},
                                 {CatchAll, Stage::Mount, Domain::DBus, G_DBUS_ERROR_NO_REPLY, 59},
                                 {CatchAll, Stage::Mount, Domain::Other, 0, 59},
                                 {Row, Stage::ShareProbe, Domain::Errno, 0, 59},
                                 {Row, Stage::ShareProbe, Domain::Errno, EACCES, 1326},
                                 {Row, Stage::ShareProbe, Domain::Errno, EPERM, 1326},
                                 {Row, Stage::ShareProbe, Domain::Errno, ECONNREFUSED, 53},
                                 {Row, Stage::ShareProbe, Domain::Errno, ETIMEDOUT, 53},
                                 {Row, Stage::ShareProbe, Domain::Errno, EHOSTUNREACH, 53},
                                 {Row, Stage::ShareProbe, Domain::Errno, ENETUNREACH, 53},
                                 {Row, Stage::ShareProbe, Domain::Errno, EHOSTDOWN, 53},
                                 {Row, Stage::ShareProbe, Domain::Errno, EINVAL, 53},
                                 {CatchAll, Stage::ShareProbe, Domain::Errno, EIO, 59},
                                 {Row, Stage::ServerProbe, Domain::Errno, ENOENT, 53},
                                 {Row, Stage::ServerProbe, Domain::Errno, ECONNREFUSED, 53},
                                 {Row, Stage::ServerProbe, Domain::Errno, ETIMEDOUT, 53},
                                 {Row, Stage::ServerProbe, Domain::Errno, EHOSTUNREACH, 53},
                                 {Row, Stage::ServerProbe, Domain::Errno, ENETUNREACH, 53},
                                 {Row, Stage::ServerProbe, Domain::Errno, EHOSTDOWN, 53},
                                 {Row, Stage::ServerProbe, Domain::Errno, EINVAL, 53},
                                 {CatchAll, Stage::ServerProbe, Domain::Errno, 0, 67},
                                 {CatchAll, Stage::ServerProbe, Domain::Errno, EACCES, 67},
                                 {Row, Stage::LogonProbe, Domain::Errno, 0, 5},
                                 {CatchAll, Stage::LogonProbe, Domain::Errno, EACCES, 1326},
                                 {CatchAll, Stage::LogonProbe, Domain::Errno, ETIMEDOUT, 1326},
                                 {Row, Stage::Unmount, Domain::GioIo, G_IO_ERROR_BUSY, 2401},
                                 {Row, Stage::Unmount, Domain::GioIo, G_IO_ERROR_NOT_MOUNTED, 2250},
                                 {CatchAll, Stage::Unmount, Domain::GioIo, G_IO_ERROR_FAILED, 59},
                                 {Row, Stage::Unmount, Domain::DBus, G_DBUS_ERROR_UNKNOWN_OBJECT, 2250},
                                 {Row, Stage::Unmount, Domain::DBus, G_DBUS_ERROR_SERVICE_UNKNOWN, 1222},
                                 {Row, Stage::Unmount, Domain::DBus, G_DBUS_ERROR_DISCONNECTED, 1222},
                                 {CatchAll, Stage::Unmount, Domain::DBus, G_DBUS_ERROR_NO_REPLY, 59},
                                 {CatchAll, Stage::Unmount, Domain::Other, 3, 59},
                                 {NoRow, Stage::Mount, Domain::Errno, EACCES, None}};

// Looks for a row whose code is exactly this one, so an answer that came from a catch-all does not
// count.
bool NamesCode(Stage stage, Domain domain, int code) {
  for (const Outcome& row : OutcomeTable())
    if (row.stage == stage && row.domain == domain && row.code == code) return true;
  return false;
}

std::string Name(const Case& c) {
  return std::to_string(static_cast<int>(c.stage)) + " " + std::to_string(static_cast<int>(c.domain)) + " " +
         std::to_string(c.code);
}

TEST(NetOutcomes, EachOutcomeHasTheWindowsCodeOfTheSameMeaning) {
  for (const Case& c : Cases) {
    EXPECT_EQ(Classify(c.stage, c.domain, c.code), c.result) << Name(c);
    // This check tells a Row case from a CatchAll one with the same result. For example,
    // ShareProbe 0 gets 59 from its own row, while EIO gets 59 only through the catch-all.
    EXPECT_EQ(NamesCode(c.stage, c.domain, c.code), c.kind == Row) << Name(c);
  }
}

TEST(NetOutcomes, EveryRowOfTheTableHasItsCase) {
  for (const Outcome& row : OutcomeTable()) {
    // A catch-all row is covered by any CatchAll case of its stage and domain. A specific row
    // needs a Row case with its code and the same result, so changing a row's result also fails
    // here.
    auto covers = [&](const Case& c) {
      if (c.stage != row.stage || c.domain != row.domain) return false;
      return row.code == AnyCode ? c.kind == CatchAll : c.kind == Row && c.code == row.code && c.result == row.result;
    };
    EXPECT_TRUE(std::any_of(Cases.begin(), Cases.end(), covers)) << "no case for the row: " << row.meaning;
  }
}

TEST(NetOutcomes, EveryOutcomeOfOursHasItsCaseAndItsRow) {
  // Own outcomes are numbered from 0 to OwnOutcomeCount-1. Each must have a Domain::Own case,
  // found by code alone whatever its stage, and Classify on the enum must give that case's result.
  for (int outcome = 0; outcome < OwnOutcomeCount; ++outcome) {
    auto found = std::find_if(Cases.begin(), Cases.end(),
                              [&](const Case& c) { return c.domain == Domain::Own && c.code == outcome; });
    ASSERT_NE(found, Cases.end()) << outcome;
    EXPECT_EQ(Classify(static_cast<OwnOutcome>(outcome)), found->result) << outcome;
  }
}

TEST(NetOutcomes, TheStagesWithACatchAllAlwaysAnswer) {
  // ENOEXEC is named by no row, so these answers come from the catch-alls. They give
  // ERROR_UNEXP_NET_ERR (59), ERROR_BAD_NET_NAME (67) and ERROR_LOGON_FAILURE (1326), as in Cases.
  EXPECT_EQ(ClassifyShareProbe(ENOEXEC), ERROR_UNEXP_NET_ERR);
  EXPECT_EQ(ClassifyServerProbe(ENOEXEC), ERROR_BAD_NET_NAME);
  EXPECT_EQ(ClassifyLogonProbe(ENOEXEC), ERROR_LOGON_FAILURE);
  EXPECT_EQ(ClassifyUnmount({G_IO_ERROR, 12345}), ERROR_UNEXP_NET_ERR);
  // A G_FILE_ERROR is Domain::Other, whose unmount catch-all also answers 59.
  EXPECT_EQ(ClassifyUnmount({G_FILE_ERROR, G_FILE_ERROR_NOENT}), ERROR_UNEXP_NET_ERR);
  // Mount has no GIO catch-all, so FAILED gets no result, while a named code such as NOT_FOUND
  // still does.
  EXPECT_EQ(ClassifyMount({G_IO_ERROR, G_IO_ERROR_FAILED}), None);
  EXPECT_EQ(ClassifyMount({G_IO_ERROR, G_IO_ERROR_NOT_FOUND}), ERROR_BAD_NET_NAME);
}

TEST(NetOutcomes, GErrorDomainsAreToldApartByQuark) {
  // The three quarks give three domains. G_FILE_ERROR, neither GIO nor D-Bus, is Other.
  EXPECT_EQ(DomainOf(G_IO_ERROR), Domain::GioIo);
  EXPECT_EQ(DomainOf(G_DBUS_ERROR), Domain::DBus);
  EXPECT_EQ(DomainOf(G_FILE_ERROR), Domain::Other);
}

TEST(NetOutcomes, NoRowIsRepeatedOrShadowed) {
  std::set<std::tuple<int, int, int>> seen;
  for (const Outcome& row : OutcomeTable()) {
    // The key is inserted before the shadow check. A catch-all row then finds its own key in the
    // set, but it is not flagged, because its code is AnyCode.
    auto key = [&](int code) { return std::tuple(static_cast<int>(row.stage), static_cast<int>(row.domain), code); };
    EXPECT_TRUE(seen.insert(key(row.code)).second) << "repeated row " << row.meaning;
    EXPECT_FALSE(seen.contains(key(AnyCode)) && row.code != AnyCode) << "after the catch-all: " << row.meaning;
    EXPECT_STRNE(row.meaning, "");
  }
  // A mount failure no row names is what the probe looks into.
  EXPECT_FALSE(seen.contains({static_cast<int>(Stage::Mount), static_cast<int>(Domain::GioIo), AnyCode}));
}

}  // namespace

namespace {

// error is the errno a shortage raises; it is empty when the code is no shortage.
struct ShortageCase {
  Domain domain;
  int code;
  std::optional<int> error;
};

// Plain to borderline: what GIO makes of EMFILE and ENFILE, the bus's own
// "no memory", errno values of the probe; a full disk (NO_SPACE, which is
// also GIO's ENOMEM), a thread pool's EAGAIN and a refusal are not ours.
const std::vector<ShortageCase> ShortageCases = {
    {Domain::GioIo, G_IO_ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {Domain::DBus, G_DBUS_ERROR_NO_MEMORY, ENOMEM},
    {Domain::Errno, EMFILE, EMFILE},
    {Domain::Errno, ENFILE, ENFILE},
    {Domain::Errno, ENOMEM, ENOMEM},
    {Domain::GioIo, G_IO_ERROR_NO_SPACE, std::nullopt},
    {Domain::GioIo, G_IO_ERROR_WOULD_BLOCK, std::nullopt},
    {Domain::GioIo, G_IO_ERROR_FAILED, std::nullopt},
    {Domain::GioIo, G_IO_ERROR_PERMISSION_DENIED, std::nullopt},
    {Domain::DBus, G_DBUS_ERROR_LIMITS_EXCEEDED, std::nullopt},
    {Domain::Errno, EAGAIN, std::nullopt},
    {Domain::Errno, EACCES, std::nullopt},
    {Domain::Errno, 0, std::nullopt},
    {Domain::Own, NoSessionBus, std::nullopt},
    {Domain::Other, G_IO_ERROR_TOO_MANY_OPEN_FILES, std::nullopt},
};

// Turns a Domain back into the GQuark of a GioError. Errno and Own have no quark and get 0, a
// GError with no domain.
GQuark QuarkOf(Domain domain) {
  switch (domain) {
    case Domain::GioIo: return G_IO_ERROR;
    case Domain::DBus: return G_DBUS_ERROR;
    case Domain::Other: return G_FILE_ERROR;
    default: return 0;
  }
}

}  // namespace

TEST(NetOutcomes, OurOwnShortagesAreFailuresNeverOutcomes) {
  for (const ShortageCase& c : ShortageCases) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.domain)) + " " + std::to_string(c.code));
    // For example, GIO's TOO_MANY_OPEN_FILES gives EMFILE and D-Bus NO_MEMORY gives ENOMEM. The
    // same GIO code under Domain::Other, which maps to G_FILE_ERROR, gives nothing.
    EXPECT_EQ(ShortageOf(c.domain, c.code), c.error);
    // Errno codes go to the int overload of ThrowIfShortage; the others go as a GioError with
    // their domain's quark.
    auto raise = [&] {
      if (c.domain == Domain::Errno)
        ThrowIfShortage(c.code);
      else
        ThrowIfShortage(GioError{QuarkOf(c.domain), c.code});
    };
    // Own codes have no GError or errno form, so only ShortageOf is checked for them.
    if (c.domain == Domain::Own) continue;
    if (!c.error) {
      EXPECT_NO_THROW(raise());
      continue;
    }
    // ADD_FAILURE is reached only if nothing was thrown. Any exception other than
    // std::system_error propagates and fails the test.
    try {
      raise();
      ADD_FAILURE() << "not raised";
    } catch (const std::system_error& failure) {
      // With the generic category the error_code's value is the errno itself, for example EMFILE.
      EXPECT_EQ(failure.code(), std::error_code(*c.error, std::generic_category()));
    }
  }
  // Every row of the table has its case.
  for (const Shortage& row : ShortageTable()) {
    EXPECT_STRNE(row.meaning, "");
    // Each ShortageTable row needs a case with the same domain, code and errno, so changing a
    // row's errno also fails.
    EXPECT_TRUE(std::any_of(ShortageCases.begin(), ShortageCases.end(), [&](const ShortageCase& c) {
      return c.domain == row.domain && c.code == row.code && c.error == row.error;
    })) << row.meaning;
  }
  // No GError without a domain is one, whatever its code.
  EXPECT_NO_THROW(ThrowIfShortage(GioError{0, G_IO_ERROR_TOO_MANY_OPEN_FILES}));
}
