/*
 * Starts the ledger program by passing its entry point ledger_main, the arguments, and the help
 * and version texts to the shared runtime_main.
 */
#include "ledger.h"

namespace {
constexpr char kHelp[] =
    "ledger: a small ledger kept in LEDGER.DAT in the current folder.\n"
    "F1 adds an entry (an item of up to 16 characters and an amount), F10 saves and ends.\n"
    "Runtime options: --terminal, --help, --version.\n";
constexpr char kVersion[] = "ledger 1.0\n";
}  // namespace

int main(int argc, char** argv) {
    return quendrel::runtime_main(argc, argv, ledger::ledger_main, {kHelp, kVersion});
}
