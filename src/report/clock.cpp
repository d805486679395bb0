#include "report/clock.hpp"

#include <ctime>
#include <string>

#include "report/record.hpp"
#include "state/case_state.hpp"

namespace kalp {

namespace {

std::tm local_now() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return t;
}

// The time of day as one record, read back through the record layer.
class TimeText : public rec::RecordSource {
  public:
    explicit TimeText(std::string text) : text_(std::move(text)) {}
    std::string next() override { return text_; }
    std::string where() const override { return "the clock"; }

  private:
    std::string text_;
};

} // namespace

void CLOCK(Real& t) {
    std::tm now = local_now();
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &now);
    TimeText src(text);
    int hours = 0, minutes = 0, seconds = 0;
    const rec::In items[] = {&hours, &minutes, &seconds};
    rec::read(src, rec::layout("(I2,1X,I2,1X,I2)"), items);
    t = static_cast<Real>((hours * 60 + minutes) * 60 + seconds);
}

void capture_run_date() {
    std::tm now = local_now();
    cs.report.RUN_DATE(1) = now.tm_year + 1900;
    cs.report.RUN_DATE(2) = now.tm_mon + 1;
    cs.report.RUN_DATE(3) = now.tm_mday;
}

void write_run_date(int unit) {
    const auto& d = cs.report.RUN_DATE;
    rec::write(unit, "(5X,'COMPUTER RUN DATE',2X,I2,'/',I2,'/',I4)", {d(2), d(3), d(1)});
}

} // namespace kalp
