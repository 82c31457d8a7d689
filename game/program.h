#pragma once

#include "runtime/program_runtime.h"

namespace quendrel {
// The translated program's main routine, run on the program thread.
void game_main(ProgramRuntime& rt);
}  // namespace quendrel
