// posix_spawn's set-up records, for the serving program, the helpers and
// the folder probe.
#pragma once

#include <spawn.h>

namespace Platform {

// posix_spawn's set-up records, destroyed whatever happens.
struct SpawnActions {
  posix_spawn_file_actions_t actions;
  int error = posix_spawn_file_actions_init(&actions);
  ~SpawnActions() {
    if (!error) posix_spawn_file_actions_destroy(&actions);
  }
};
struct SpawnAttributes {
  posix_spawnattr_t attributes;
  int error = posix_spawnattr_init(&attributes);
  ~SpawnAttributes() {
    if (!error) posix_spawnattr_destroy(&attributes);
  }
};

}  // namespace Platform
