#pragma once

#include "core/data/sysparams.h"
#include "core/data/tdm.h"

namespace mx {

// What every window of a run works with: the data module and the system parameters.
// Built once by the start-up and handed to the windows it creates.
struct ClientContext {
    Tdm &tdm;
    SysParams &params;
    Database &db() { return tdm.db(); }
};

} // namespace mx
