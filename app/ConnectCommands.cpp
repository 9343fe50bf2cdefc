/*
 * Produces the single line that Run prints for the -c and -d commands. Connect decodes the
 * password into a SecretText, which wipes it when the function returns, and wipes the encoded
 * argument. It then tries, in order, a missing host, an existing connection, and the network
 * service's result. Disconnect maps its result the same way, and any code without a message of its
 * own goes to NetErrorText.
 */
#include "Condivo.h"
#include "FunzioniBase.h"
#include "PasswordText.h"
#include "Platform/Secrets.h"
#include "Win32ErrorCodes.h"

namespace Condivo {
namespace {

// This code counts as "already present" rather than as a failure, so it gets its own message.
constexpr auto SessionCredentialConflict =
    static_cast<FunzioniBase::ResultCode>(Win32ErrorCodes::Number("ERROR_SESSION_CREDENTIAL_CONFLICT"));
constexpr auto NotConnected = static_cast<FunzioniBase::ResultCode>(Win32ErrorCodes::Number("ERROR_NOT_CONNECTED"));

}  // namespace

std::u16string ConnectCommand(const std::u16string& host, const std::u16string& user, std::u16string& encodedPassword) {
  // An absent or empty argument is an empty password, not a decoding of "".
  Platform::SecretText password{encodedPassword.empty() ? std::u16string() : DecodePassword(encodedPassword)};
  // The wipe comes before every return, so the encoded form is gone whichever line answers.
  Platform::Wipe(encodedPassword);
  if (host.empty()) return u"Non e' stato indicato il nome host";
  // Here the host path is already a reachable directory, so no new connection is attempted.
  if (FunzioniBase::ConnectionExists(host)) return u"Connessione \"" + host + u"\" gia' esistente.";
  FunzioniBase::ResultCode result =
      FunzioniBase::ConnectShare(nullptr, u"", host, user, password.text, /*silent=*/true);
  if (result == 0) return u"Connesso a  \"" + host + u"\"";
  if (result == SessionCredentialConflict) return u"Connessione \"" + host + u"\" gia' presente.";
  return FunzioniBase::NetErrorText(result);
}

std::u16string DisconnectCommand(const std::u16string& host) {
  FunzioniBase::ResultCode result = FunzioniBase::DisconnectShare(host, /*force=*/false, /*updateProfile=*/true);
  if (result == 0) return u"Disconnesso da  " + host;
  if (result == NotConnected) return u"Non c'era connessione presente per " + host;
  return FunzioniBase::NetErrorText(result);
}

}  // namespace Condivo
