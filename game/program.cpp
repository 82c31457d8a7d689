// The translated program's main routine: the adventure.
#include "game/program.h"

#include "game/adventure.h"
#include "runtime/program_runtime.h"

namespace quendrel {

void game_main(Runtime& rt) {
    // Both live for the rest of the run: the program never returns.
    auto* program = new ProgramRuntime(rt);
    Adventure* adventure = new Adventure(*program);
    adventure->main_program();
}

}  // namespace quendrel
