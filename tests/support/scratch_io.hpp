// A fresh start-up state and a scratch directory with the run's files
// connected, for tests that call routines directly on a state filled by hand:
// the case store, or a store of the test's own (own_store()) whose parts the
// routines take, the case store left at zero beside it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "support/scratch_dir.hpp"

namespace kalp::testing {

class ScratchIo : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        scratch_ = std::make_unique<ScratchDir>();
        dir_ = scratch_->dir();
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
    }
    void TearDown() override {
        set_io(nullptr);
        io_.reset();
        scratch_.reset();
        own_.reset();
        store_ = &cs;
    }
    // The store the fixture's helpers fill: the case store unless own_store()
    // was called (before SetUp() of the fixture that fills it).
    CaseState& store() { return *store_; }
    void own_store() {
        own_ = std::make_unique<CaseState>();
        store_ = own_.get();
    }
    // The report on FORT.3 (the welcome dialog's answer 1), with start-up's
    // print threshold and the run date 5 July 2006 that the report lines of
    // the tests show.
    void report_on_file() {
        store().run.REPORT_UNIT = unit::REPORT_FILE;
        store().input.PRINT_THRESHOLD = 0.00005f;
        auto& date = store().report.RUN_DATE;
        date(1) = 2006;
        date(2) = 7;
        date(3) = 5;
    }
    // The report file's lines, after flushing.
    std::vector<std::string> report() {
        io_->finish();
        return file_lines(dir_ / "FORT.3");
    }
    std::unique_ptr<ScratchDir> scratch_;
    std::filesystem::path dir_;
    std::ostringstream console_;
    std::unique_ptr<Io> io_;
    std::unique_ptr<CaseState> own_;
    CaseState* store_ = &cs;
};

} // namespace kalp::testing
