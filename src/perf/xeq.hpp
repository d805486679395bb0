// Case execution driver: XEQ runs the case.
#pragma once

namespace kalp {

void XEQ();

} // namespace kalp
