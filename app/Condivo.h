// The program module: dispatch, usage, the three commands and the encoded
// password text they exchange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Condivo {

using Bytes = std::vector<std::uint8_t>;

// Runs one command for the arguments after the program name; returns the
// exit status. Failures nothing handles propagate as exceptions.
int Run(const std::vector<std::u16string>& arguments);

void PrintUsage();
void EncodeCommand(const std::u16string& clearPassword);
// The connect and disconnect commands answer the one line to print.
std::u16string ConnectCommand(const std::u16string& host, const std::u16string& user,
                              const std::u16string& encodedPassword);
std::u16string DisconnectCommand(const std::u16string& host);

// Transport layer: bytes XOR the key (repeated), as lower-case hex pairs.
std::u16string HexEncodeXor(const Bytes& key, const Bytes& data);
// Pairs back to characters 0-255; an invalid pair counts as 32 before the
// XOR, a trailing odd character is ignored.
std::u16string HexDecodeXor(const Bytes& key, const Bytes& text);

// Random two-character prefix + cipher + transport layer, with the build's keys.
std::u16string EncodePassword(const std::u16string& clearPassword);
// The same with a given prefix; EncodePassword draws it.
std::u16string EncodePasswordWithPrefix(char16_t first, char16_t second,
                                        const std::u16string& clearPassword);
std::u16string DecodePassword(const std::u16string& encodedPassword);

}  // namespace Condivo
