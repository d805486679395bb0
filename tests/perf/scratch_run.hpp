// The scratch run of the case routines: report on FORT.3, the gas constant
// and the print threshold as start-up leaves them.
#pragma once

#include "support/scratch_io.hpp"

namespace kalp::testing {

class ScratchRun : public ScratchIo {
  protected:
    void SetUp() override {
        ScratchIo::SetUp();
        cs.run.REPORT_UNIT = unit::REPORT_FILE;
        cs.input.PRINT_THRESHOLD = 0.00005f;
    }
};

} // namespace kalp::testing
