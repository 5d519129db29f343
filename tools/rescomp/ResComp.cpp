// Compiles the text source of a resource module (platform/emu/EmuResources.h) into the module
// file: qvpf_rescomp <source> <module file>.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/emu/EmuResources.h"

// Reads the whole source into memory, has CompileResourceSource fill a builder from it, then
// writes the builder's image as one block. The source's own folder goes along with the text. The
// output is opened after compilation succeeds, so a source error leaves an existing module file
// untouched. The exit status is 2 for wrong usage, 1 for any later failure.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: qvpf_rescomp <source> <module file>\n";
        return 2;
    }
    const std::filesystem::path sourcePath = argv[1];
    std::ifstream in(sourcePath, std::ios::binary);
    if (!in) {
        std::cerr << sourcePath.string() << ": cannot read\n";
        return 1;
    }
    const std::string source{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    if (!QvEmu::CompileResourceSource(source, sourcePath.parent_path(), builder, error)) {
        std::cerr << sourcePath.string() << ": " << error << "\n";
        return 1;
    }
    const std::string image = builder.Image();
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    // Closing flushes, so a late write error is seen below.
    out.close();
    if (!out) {
        std::cerr << argv[2] << ": cannot write\n";
        return 1;
    }
    return 0;
}
