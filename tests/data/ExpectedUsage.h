// The usage text as the program must print it, byte for byte, without the
// CR LF that ends each line.
#pragma once

inline constexpr const char* ExpectedUsageLines[] = {
    "Condivo - Programma abbinato al software Orvana.",
    "",
    " Condivo -p <password in chiaro>",
    "",
    "   Esegue la codifica della password, e la copia negli appunti.",
    "",
    " Condivo -c <\\\\nome host> <nome utente> <password>",
    "",
    "   Esegue la connessione all'host indicato.",
    "   <\\\\nome host>       = nome del computer a cui ci si vuole collegare",
    "   <nome utente>       = nome utente da usare per il collegamento ",
    "   <password criptata> = password criptata creata con l'opzione -p ",
    "",
    " Condivo -d <nome host>",
    "",
    "   Esegue la disconnessione dall'host indicato.",
    "",
};
