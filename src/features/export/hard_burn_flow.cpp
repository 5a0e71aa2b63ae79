#include "features/export/hard_burn_flow.h"

namespace lirenna {

void exportHardBurn(QWidget*, Scope&)
{
}

bool confirmCloseWhileExporting(QWidget*, Scope&)
{
    return true;
}

} // namespace lirenna
