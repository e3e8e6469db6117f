// zelquin-catalog-gen: writes the practice catalogue and the client's built-in pictures.
#include "CatalogBuilder.h"

#include <cstring>
#include <exception>
#include <iostream>

// Turns the command line into one output directory and runs a single build into it, exiting with 0
// on success or help, 1 when the build throws and 2 on bad usage.
int main(int argc, char** argv) {
    std::string out;
    for (int i = 1; i < argc; ++i) {
        // A trailing --out with no value fails the bound check and is reported as an unknown
        // argument; if repeated, the last value wins.
        if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::cout << "Usage: zelquin-catalog-gen --out DIR\n"
                         "Writes DIR/catalog/dynamic/assets/{revision.json,registry.json,textures/*.png}\n"
                         "and DIR/builtin/{wear_ability_atlas,default_regions_atlas,guest_avatar}.png.\n"
                         "The output is deterministic.\n";
            return 0;
        } else {
            std::cerr << "unknown argument: " << argv[i] << " (try --help)\n";
            return 2;
        }
    }
    // Also reached when --out was given an empty string.
    if (out.empty()) {
        std::cerr << "missing --out DIR (try --help)\n";
        return 2;
    }
    try {
        // Construction is inside the try too, so its exceptions also give status 1.
        zq::tools::CatalogBuilder(out).Build();
    } catch (const std::exception& e) {
        std::cerr << "zelquin-catalog-gen: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
