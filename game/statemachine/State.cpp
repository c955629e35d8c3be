// The state machine is header-only; this unit compiles State.h on its own.
#include "game/statemachine/State.h"
