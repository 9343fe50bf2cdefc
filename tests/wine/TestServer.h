// The stand-in server the test network provider answers for: a fresh folder
// with its table, named to the programs this process starts.
#pragma once

#include <filesystem>
#include <string>

#include "WinProcess.h"

class TestServer {
 public:
  // Accounts bob/s3cret, alice/wonderland, björn€/smörgås; shares on
  // \\server: "Archivio 2024", docs, busy (open files), odd (answers 1311),
  // slow (waits for Release()). Connected shares of \\server are reachable
  // as folders until they are cancelled or the server goes.
  TestServer();
  // A server of another table (TestServerProvider.cpp's format, UTF-8).
  explicit TestServer(const std::string& table);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  // condivo.exe with the arguments exactly as written.
  WinProcess::Outcome Condivo(const std::wstring& argumentsText) const;
  std::wstring ProgramPath() const;

  // What the server received so far, as it logged it.
  std::string Log() const;

  // True once a connection to the slow share is holding; false when the
  // time runs out first.
  bool WaitUntilHolding(unsigned long timeoutMs) const;
  void Release() const;

 private:
  std::filesystem::path folder_;
  std::string table_;
};
