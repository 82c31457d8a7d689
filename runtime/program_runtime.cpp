#include "runtime/program_runtime.h"

#include "runtime/runtime.h"

namespace quendrel {

ProgramRuntime::ProgramRuntime(Runtime& rt)
    : run(rt.run),
      errors(rt.errors),
      return_stack(rt.return_stack),
      arena(rt.arena),
      strings(rt.strings),
      functions(rt.functions),
      numbers(rt.numbers),
      format(rt.format),
      screen(rt.screen),
      text(rt.text),
      fonts(rt.fonts),
      keys(rt.keys),
      clock(rt.clock),
      input(rt.input),
      window(rt.window),
      files(rt.files),
      runtime_(rt) {}

void ProgramRuntime::program_end() { runtime_.program_end(); }

}  // namespace quendrel
