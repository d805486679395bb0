// The tape tests' fixture: a run's start on a scratch directory with a
// two-reactant library, the tabulation of two entries, one case of one
// formulation, and the records of tapes built by hand (a tape of three files),
// for the tests of the tape and of the tools that read it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "io/io.hpp"
#include "state/case_state.hpp"
#include "store/tape.hpp"
#include "store/tape_file.hpp"
#include "support/scratch_io.hpp"

namespace kalp::testing {

using Items = std::vector<tape::Item>;

class Tape : public kalp::testing::ScratchIo {
  protected:
    void SetUp() override {
        ScratchIo::SetUp();
        start_run();
    }
    void TearDown() override {
        end_run();
        ScratchIo::TearDown();
    }

    // A run's start: the state start-up leaves, then a two-reactant library
    // selected in order, one formulation, one chamber pressure.
    void start_run(const std::string& cards = "") {
        end_run();
        std::ofstream(dir_ / "FOR002.DAT", std::ios::trunc) << cards;
        std::filesystem::remove(dir_ / "FORT.3");
        reset_state();
        io_ = std::make_unique<Io>(dir_, console_);
        set_io(io_.get());
        auto& in = cs.input;
        cs.run.REPORT_UNIT = unit::REPORT_FILE;
        cs.tape.NEXT_FILE = 1;
        cs.report.RUN_DATE(1) = 2006;
        cs.report.RUN_DATE(2) = 7;
        cs.report.RUN_DATE(3) = 5;
        in.LIBRARY_COUNT = 2;
        in.REACTANT_NAME1(1) = "NH4C";
        in.REACTANT_NAME2(1) = "LO4 ";
        in.REACTANT_NAME1(2) = "AL  ";
        in.REACTANT_NAME2(2) = "    ";
        in.SELECTED_COUNT = 2;
        in.SELECTED(1) = 1;
        in.SELECTED(2) = 2;
        in.FORMULATION_COUNT = 1;
        in.PROPORTION(1, 1) = 70;
        in.PROPORTION(2, 1) = 30;
        in.CHAMBER_PRESSURE_COUNT = 1;
        in.CHAMBER_PRESSURE(1) = 1000;
        in.TEMPERATURE_COUNT = 1;
        cs.perf.PRESSURE_INDEX = 1;
        cs.perf.TEMPERATURE_INDEX = 1;
        cs.perf.FORMULATION_INDEX = 1;
        cs.perf.PROPELLANT_DENSITY = 1.9f;
    }
    // The card file, before its first read in the run.
    void cards(const std::string& text) const {
        std::ofstream(dir_ / "FOR002.DAT", std::ios::trunc) << text;
    }
    void end_run() {
        if (!io_) return;
        io_->finish();
        set_io(nullptr);
        io_.reset();
    }

    // What TAB leaves with two entries: the specific impulse of column 2 and
    // the amount of H2O in column 1.
    void tab_two_entries() {
        auto& in = cs.input;
        in.TAB_COUNT = 2;
        in.TAB_NAME1(1) = "ISP ";
        in.TAB_NAME2(1) = "    ";
        in.TAB_ROW(1) = 2;
        in.TAB_COLUMN(1) = 2;
        in.TAB_NAME1(2) = "H2O ";
        in.TAB_NAME2(2) = "    ";
        in.TAB_ROW(2) = 0;
        in.TAB_COLUMN(2) = 1;
        in.TAB_PENDING = 1;
        cs.tape.TAPE_USED = true;
        cs.tape.TAPE_HEADER_DONE = false;
        if (cs.tape.FIRST_FILE > cs.tape.NEXT_FILE)
            position_tape();
        else if (cs.tape.NEXT_FILE <= 1)
            rewind_tape();
    }

    // One case of one formulation: the results the tabulation picks up (a
    // last page of two columns), with H2O (species 3) active or not in the
    // last solution.
    void one_case(Real isp, Real h2o, bool h2o_active, int status = set_status::SETTLED) {
        auto& th = cs.thermo;
        th.SPECIES_COUNT = 3;
        cs.report.PAGE_COLUMNS = 2;
        th.SPECIES_NAME1(1) = "CO  ";
        th.SPECIES_NAME1(2) = "HCL ";
        th.SPECIES_NAME1(3) = "H2O ";
        for (int k = 1; k <= 3; ++k) {
            th.SPECIES_NAME2(k) = "    ";
            cs.eq.LIST(k) = k;
        }
        cs.eq.NSIN = h2o_active ? 3 : 2;
        cs.report.RESULT(2, 2) = isp;
        cs.report.RESULT_SPECIES(3, 1) = h2o;
        write_block_header();
        cs.perf.SET_STATUS = status;
        write_formulation_record();
    }

    std::vector<std::uint8_t> tape_bytes() const { return file_bytes(dir_ / "FORT.9"); }
    static std::vector<std::uint8_t> records(const std::vector<Items>& recs) {
        std::vector<std::uint8_t> b;
        for (const Items& r : recs) {
            const auto e = tape::encode(r);
            b.insert(b.end(), e.begin(), e.end());
        }
        return b;
    }
    template <class F> static std::string diagnostic_of(F f) {
        try {
            f();
        } catch (const RunEnd& e) {
            return e.diagnostic;
        }
        return "(no diagnostic)";
    }
};

inline const Items LIBRARY = {2, Word("NH4C"), Word("LO4 "), Word("AL  "), Word("    ")};
inline const Items TABULATION = {2, Word("ISP "), Word("    "), Word("H2O "), Word("    ")};
inline const Items HEAD_A = {2};
inline const Items HEAD_B = {1, 0, 1, 2, 1000.0f, 0.0f};

// A name word such as "R1  " or "T10 ".
inline Word numbered(char letter, int n) {
    std::string s(1, letter);
    s += std::to_string(n);
    return Word::from(s);
}

// A tape of three files, one block of one formulation each, closed.
inline std::vector<Items> three_files() {
    std::vector<Items> t;
    for (int f = 1; f <= 3; ++f) {
        for (const Items& r : std::vector<Items>{{100 + f},
                                                 LIBRARY,
                                                 TABULATION,
                                                 HEAD_A,
                                                 HEAD_B,
                                                 {0, Real(f), 1.0f, 1.0f, 2.0f, 3.0f}})
            t.push_back(r);
    }
    t.push_back({104});
    return t;
}

} // namespace kalp::testing
