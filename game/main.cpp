/*
 * Runs the adventure's game_main through the shared runtime, with the game's help and version
 * texts.
 */
#include "game/about.h"
#include "game/program.h"
#include "runtime/program_runtime.h"

int main(int argc, char** argv) {
    return quendrel::runtime_main(argc, argv, quendrel::game_main,
                                  {quendrel::about::kHelp, quendrel::about::kVersion});
}
