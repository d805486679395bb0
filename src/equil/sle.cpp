#include "equil/sle.hpp"

#include <cmath>

#include "state/case_state.hpp"

namespace kalp {

void SLE() {
    auto& e = cs.eq;
    const int lv = e.LV, lb = e.LB;
    auto& g = e.GMAT;
    auto& ro = e.ROW_ORDER;
    auto& co = e.COLUMN_ORDER;
    for (int p = 1; p <= lv; ++p) ro(p) = p;
    for (int p = 1; p <= lb; ++p) co(p) = p;

    for (int kp = 1; kp <= lv; ++kp) {
        // Pivot: the last element of largest magnitude, rows outer, columns inner.
        Real big = 0;
        int rpos = kp, cpos = kp;
        for (int r = kp; r <= lv; ++r) {
            for (int c = kp; c <= lv; ++c) {
                const Real a = g(ro(r), co(c));
                if (std::fabs(a) >= std::fabs(big)) {
                    big = a;
                    rpos = r;
                    cpos = c;
                }
            }
        }
        const int jr = ro(rpos), jc = co(cpos);
        ro(rpos) = ro(kp);
        ro(kp) = jr;
        co(cpos) = co(kp);
        co(kp) = jc;

        const Real piv = big == 0 ? 1.0f : big;
        for (int c = kp; c <= lb; ++c) g(jr, co(c)) = g(jr, co(c)) / piv;
        if (kp == lv) break;

        for (int r = kp + 1; r <= lv; ++r) {
            const int i = ro(r);
            const Real f = g(i, jc);
            for (int c = kp + 1; c <= lb; ++c) g(i, co(c)) = g(i, co(c)) - f * g(jr, co(c));
        }
    }

    for (int p = lv; p >= 1; --p) {
        const int i = ro(p);
        Real sum = 0;
        for (int q = p + 1; q <= lv; ++q) sum += g(i, co(q)) * e.X(co(q));
        e.X(co(p)) = g(i, lb) - sum;
    }
}

} // namespace kalp
