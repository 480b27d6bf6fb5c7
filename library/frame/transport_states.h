// The transport's two states as the menus and the views ask for them: the
// engine's active state (what the timer does now) and the transport's run
// state (what the buttons engaged). The enums are the engine's own
// (engine/play_state.h and engine/transport.h); value-initialised, both are
// Stopped.
#pragma once

#include <cstdint>

namespace tessera::engine {
enum class ActiveState : uint8_t;
enum class RunState : uint8_t;
}  // namespace tessera::engine

namespace tessera {

struct TransportStates {
  engine::ActiveState activeState{};
  engine::RunState runState{};
};

}  // namespace tessera
