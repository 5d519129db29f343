// ddwriter: writes a printer model's device-data pair from its text source.
//
// Usage: ddwriter <source> <output.DDD>   (the .cdd is written beside it)
#include <cstdio>
#include <fstream>

#include "tools/ddwriter/DdWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: ddwriter <source> <output.DDD>\n");
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::fprintf(stderr, "ddwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    QvTools::CDdWriter writer;
    std::string error;
    if (!QvTools::ParseDdSource(in, writer, error)) {
        std::fprintf(stderr, "ddwriter: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!writer.Write(argv[2])) {
        std::fprintf(stderr, "ddwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
