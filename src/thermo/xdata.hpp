// Candidate species selection: XDATA loads the species table for the case elements.
#pragma once

namespace kalp {

void XDATA();

} // namespace kalp
