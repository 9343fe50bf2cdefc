/*
 * Writes the text to a close-on-exec memory file and rewinds it, so a child given it as standard
 * input reads from the start; the shared offset afterwards shows how far it read.
 */
#include "TextFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "WriteAll.h"

namespace Platform {

UniqueFd TextFile(const std::string& text) {
  UniqueFd file(::memfd_create("condivo-clipboard", MFD_CLOEXEC));
  if (!file) throw std::system_error(errno, std::generic_category(), "memfd_create");
  if (int error = WriteAll(file.get(), text)) throw std::system_error(error, std::generic_category(), "write");
  if (::lseek(file.get(), 0, SEEK_SET) != 0) throw std::system_error(errno, std::generic_category(), "lseek");
  return file;
}

long long BytesTaken(int file) {
  off_t offset = ::lseek(file, 0, SEEK_CUR);
  if (offset < 0) throw std::system_error(errno, std::generic_category(), "lseek");
  return offset;
}

}  // namespace Platform
