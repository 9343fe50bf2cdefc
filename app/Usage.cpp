/*
 * Writes the usage text to standard output. Run prints it when there are fewer than two arguments,
 * a lone option included.
 */
#include "Condivo.h"
#include "Platform/Console.h"

namespace Condivo {

void PrintUsage() {
  static constexpr const char16_t* Lines[] = {
      u"Condivo - Programma abbinato al software Orvana.",
      u"",
      u" Condivo -p <password in chiaro>",
      u"",
      u"   Esegue la codifica della password, e la copia negli appunti.",
      u"",
      u" Condivo -c <\\\\nome host> <nome utente> <password>",
      u"",
      u"   Esegue la connessione all'host indicato.",
      u"   <\\\\nome host>       = nome del computer a cui ci si vuole collegare",
      u"   <nome utente>       = nome utente da usare per il collegamento ",
      u"   <password criptata> = password criptata creata con l'opzione -p ",
      u"",
      u" Condivo -d <nome host>",
      u"",
      u"   Esegue la disconnessione dall'host indicato.",
      u"",
  };
  // Each entry is its own line ended by CR LF, so an empty entry gives a blank line.
  for (const char16_t* line : Lines) Platform::WriteOutputLine(line);
}

}  // namespace Condivo
