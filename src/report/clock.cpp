/*
 * Turns local wall-clock time into seconds of the day and keeps the run date for report headings.
 * Clock readings and time texts go through the same arithmetic, so the two can be compared
 * directly. The date goes into the report state first, and the writer prints only what is stored
 * there.
 */
#include "report/clock.hpp"

#include <string>

#include "io/io.hpp"
#include "report/record.hpp"

namespace kalp {

namespace {

// The one record of a time text.
class TimeText : public rec::RecordSource {
  public:
    explicit TimeText(std::string_view text) : text_(text) {}
    std::string next() override {
        // A read that asks for a second record stops here instead of getting the same text again.
        if (used_) fatal("CLOCK: THE TIME TEXT " + text_ + " HOLDS ONE RECORD");
        used_ = true;
        return text_;
    }
    std::string where() const override { return "CLOCK: THE TIME TEXT " + text_; }

  private:
    std::string text_;
    bool used_ = false;
};

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

Real seconds_of_day(int hours, int minutes, int seconds) {
    // Integer arithmetic until the final conversion: 23:59:59 gives (23 x 60 + 59) x 60 + 59 =
    // 86399.
    return static_cast<Real>((hours * 60 + minutes) * 60 + seconds);
}

} // namespace

Real seconds_of_day(std::string_view hhmmss) {
    int hours = 0, minutes = 0, seconds = 0;
    TimeText src(hhmmss);
    rec::In items[] = {&hours, &minutes, &seconds};
    rec::read(src, rec::layout("(I2,1X,I2,1X,I2)"), items);
    return seconds_of_day(hours, minutes, seconds);
}

void CLOCK(Real& t) {
    const std::tm local = local_now();
    t = seconds_of_day(local.tm_hour, local.tm_min, local.tm_sec);
}

void set_run_date(ReportState& rp, const std::tm& date) {
    auto& d = rp.RUN_DATE;
    // std::tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 2 become 2024
    // and 3.
    d(1) = date.tm_year + 1900;
    d(2) = date.tm_mon + 1;
    d(3) = date.tm_mday;
}

void capture_run_date(ReportState& rp) {
    set_run_date(rp, local_now());
}

void write_run_date(int unit, const ReportState& rp) {
    const auto& d = rp.RUN_DATE;
    rec::write(unit, "(5X,'COMPUTER RUN DATE',2X,I2,'/',I2,'/',I4)", {d(2), d(3), d(1)});
}

} // namespace kalp
