// Passwords in the program's own memory: the clear one of -p, the decoded
// one of -c, and the arguments they came in.
#pragma once

#include <string>

namespace Platform {

// From here until the process ends, the kernel writes no core dump of it
// and no other process of the user may attach to it and read its memory.
// Linux: not dumpable, as ssh-agent and gpg-agent are. Windows: nothing to
// do; a crash dump is written only where an administrator set Windows
// Error Reporting up to keep them.
void KeepMemoryPrivate();

// Overwrites every unit a text holds, its spare capacity too, in a way the
// compiler cannot leave out as a dead store; the text is empty afterwards.
void Wipe(std::u16string& text);

// A text wiped when it goes.
struct SecretText {
  std::u16string text;
  ~SecretText() { Wipe(text); }
};

}  // namespace Platform
