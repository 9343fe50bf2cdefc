#include "Condivo.h"
#include "FunzioniBase.h"
#include "Platform/Console.h"

namespace Condivo {
namespace {

constexpr FunzioniBase::ResultCode SessionCredentialConflict = 1219;
constexpr FunzioniBase::ResultCode NotConnected = 2250;

}  // namespace

void ConnectCommand(const std::u16string& host, const std::u16string& user,
                    const std::u16string& encodedPassword) {
  if (host.empty()) {
    Platform::WriteOutputLine(u"Non e' stato indicato il nome host");
    return;
  }
  std::u16string password = encodedPassword.empty() ? std::u16string() : DecodePassword(encodedPassword);
  if (FunzioniBase::ConnectionExists(host)) {
    Platform::WriteOutputLine(u"Connessione \"" + host + u"\" gia' esistente.");
    return;
  }
  FunzioniBase::ResultCode result =
      FunzioniBase::ConnectShare(nullptr, u"", host, user, password, /*silent=*/true);
  if (result == 0)
    Platform::WriteOutputLine(u"Connesso a  \"" + host + u"\"");
  else if (result == SessionCredentialConflict)
    Platform::WriteOutputLine(u"Connessione \"" + host + u"\" gia' presente.");
  else
    Platform::WriteOutputLine(FunzioniBase::NetErrorText(result));
}

void DisconnectCommand(const std::u16string& host) {
  FunzioniBase::ResultCode result = FunzioniBase::DisconnectShare(host, /*force=*/false, /*updateProfile=*/true);
  if (result == 0)
    Platform::WriteOutputLine(u"Disconnesso da  " + host);
  else if (result == NotConnected)
    Platform::WriteOutputLine(u"Non c'era connessione presente per " + host);
  else
    Platform::WriteOutputLine(FunzioniBase::NetErrorText(result));
}

}  // namespace Condivo
