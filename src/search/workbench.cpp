#include "search/workbench.h"

namespace vestrel {

Workbench::Workbench(RunPort& port, CompletionKeys& keys, ProgramPaths paths)
    : Port(port), Keys(keys), Paths(std::move(paths)), get2([&port] { port.ProcessMessages(); }),
      Transfers(TransferLimits{}, [&port] { port.ProcessMessages(); }),
      Exclusions(Paths.ExclusionPath()) {}

} // namespace vestrel
