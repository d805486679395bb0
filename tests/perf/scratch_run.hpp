// The scratch run of the case routines: report on FORT.3, the print
// threshold as start-up leaves it and a fixed run date.
#pragma once

#include "support/scratch_io.hpp"

namespace kalp::testing {

class ScratchRun : public ScratchIo {
  protected:
    void SetUp() override {
        ScratchIo::SetUp();
        report_on_file();
    }
};

} // namespace kalp::testing
