// A scratch directory with the run's files connected, for tests that call the
// case routines directly on a state filled by hand.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "report/io.hpp"
#include "state/case_state.hpp"

namespace kalp::testing {

class ScratchRun : public ::testing::Test {
  protected:
    void SetUp() override {
        reset_state();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               (std::string("kalp_case_") + info->test_suite_name() + "_" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
        cs.run.REPORT_UNIT = 3;
        cs.run.RGAS = 1.98726f;
        cs.input.PRINT_THRESHOLD = 0.00005f;
    }
    void TearDown() override {
        set_io(nullptr);
        io_.reset();
        std::filesystem::remove_all(dir_);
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
