// A fresh start-up state and a scratch directory with the run's files
// connected, for tests that call routines directly on a state filled by hand.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"

namespace kalp::testing {

class ScratchIo : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            std::filesystem::temp_directory_path() / ("kalp_" + std::to_string(getpid()) + "_" +
                                                      info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
    }
    void TearDown() override {
        set_io(nullptr);
        io_.reset();
        std::filesystem::remove_all(dir_);
    }
    // The report on FORT.3 (the welcome dialog's answer 1), with start-up's
    // print threshold and the run date 5 July 2006 that the report lines of
    // the tests show.
    void report_on_file() {
        cs.run.REPORT_UNIT = unit::REPORT_FILE;
        cs.input.PRINT_THRESHOLD = 0.00005f;
        cs.report.RUN_DATE(1) = 2006;
        cs.report.RUN_DATE(2) = 7;
        cs.report.RUN_DATE(3) = 5;
    }
    // The report file's lines, after flushing.
    std::vector<std::string> report() {
        io_->finish();
        std::ifstream in(dir_ / "FORT.3");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
    std::filesystem::path dir_;
    std::ostringstream console_;
    std::unique_ptr<Io> io_;
};

} // namespace kalp::testing
