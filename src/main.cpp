// kalp: reads PYRCAL.DAT, INPUT.DAT and FOR002.DAT from the current directory.
#include <iostream>

#include "dialog/run.hpp"

int main() {
    return kalp::run_program(".", std::cout, std::cerr);
}
