// Whether a JACK server may be running, decided without opening a client:
// opening one touches JACK's shared metadata database, which a killed server
// can leave damaged, and a probe with no server running should never pay
// for that (or hang on it).
#pragma once

namespace tessera::host {

// True when the socket of the server we would talk to (JACK_DEFAULT_SERVER,
// else "default") exists in JACK's directory.
bool JackServerSocketExists();

}  // namespace tessera::host
