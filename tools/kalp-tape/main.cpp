// kalp-tape: the results tape as CSV or JSON (kalp-tape --help).
#include <iostream>
#include <string>
#include <vector>

#include "tape_table.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const int status = kalp::tapetool::run(args, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : 1;
}
