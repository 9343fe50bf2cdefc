// What a mount answers GVfs's questions with: the password at the first
// question, ABORTED at a second one (the first was refused) and at any other
// question. Never asks the user, never lets the password be saved.
#pragma once

#include <gio/gio.h>

#include <string>

#include "Identity.h"

namespace LinuxNet {

class PasswordAnswers {
 public:
  PasswordAnswers(GMountOperation* operation, const Identity& identity, const std::string& password);
  // A call left behind may still ask; it must not read what is gone.
  ~PasswordAnswers();
  PasswordAnswers(const PasswordAnswers&) = delete;
  PasswordAnswers& operator=(const PasswordAnswers&) = delete;

  // Whether GVfs asked for the password at all.
  bool Asked() const { return questions_ > 0; }

 private:
  static void OnAskPassword(GMountOperation* operation, const char*, const char*, const char* defaultDomain,
                            GAskPasswordFlags flags, gpointer data);
  static void OnAskQuestion(GMountOperation* operation, const char*, const char**, gpointer);

  GMountOperation* operation_;
  const Identity& identity_;
  const std::string& password_;
  int questions_ = 0;
};

}  // namespace LinuxNet
