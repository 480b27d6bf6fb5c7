#include "engine/host/jack_server.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tessera::host {

bool JackServerSocketExists() {
  const char* name = std::getenv("JACK_DEFAULT_SERVER");
  std::string server = name && *name ? name : "default";
  // jackd2 on Linux keeps its sockets in /dev/shm as jack_<server>_<uid>_<n>.
  std::string path = "/dev/shm/jack_" + server + "_" + std::to_string(::getuid()) + "_0";
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace tessera::host
