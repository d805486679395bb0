// Results table: OUTPUT prints the results block and empties it.
#pragma once

namespace kalp {

void OUTPUT();

} // namespace kalp
