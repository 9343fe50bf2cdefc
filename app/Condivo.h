// The program module: dispatch, usage and the three commands. The encoded
// password text they exchange is PasswordText.h.
#pragma once

#include <string>
#include <vector>

namespace Condivo {

// Runs one command for the arguments after the program name; returns the
// exit status. Failures nothing handles propagate as exceptions. The
// encoded password of -c is wiped in place once decoded.
int Run(std::vector<std::u16string>& arguments);

void PrintUsage();
void EncodeCommand(const std::u16string& clearPassword);
// The characters of a clear password of which the cipher keeps only the low
// byte, as "U+XXXX, U+YYYY"; empty when there are none.
std::string ReducedCharacters(const std::u16string& password);
// The connect and disconnect commands answer the one line to print.
// encodedPassword is wiped as soon as it is decoded.
std::u16string ConnectCommand(const std::u16string& host, const std::u16string& user, std::u16string& encodedPassword);
std::u16string DisconnectCommand(const std::u16string& host);

}  // namespace Condivo
