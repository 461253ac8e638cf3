#include "search/workbench.h"

#include "checking/verification.h"
#include "search/link_admission.h"

namespace vestrel {

Workbench::Workbench(RunPort& port, ProgramPaths paths)
    : Port(port), Paths(std::move(paths)), get2([&port] { port.ProcessMessages(); }),
      Transfers(TransferLimits{}, [&port] { port.ProcessMessages(); }),
      Exclusions(Paths.ExclusionPath()) {
    get2.OnLocationChange = [this] { get2LocationChange(*this); };
    VerifyPass = [this] { btnVerifyClick(*this); };
}

} // namespace vestrel
