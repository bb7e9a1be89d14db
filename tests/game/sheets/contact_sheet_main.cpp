// ss-contact-sheet: tiles pictures into one labelled sheet, for a look over many
// screenshots at once.
//   ss-contact-sheet OUT.png [--title TEXT] [--columns N] [--width PX] LABEL=FILE...

#include <cstdlib>
#include <iostream>
#include <string>

#include "tests/game/sheets/contact_sheet.hpp"

// Reads every argument before tiling, so options may stand before, between or after the pictures,
// and a repeated option takes its last value. Pictures keep their command-line order on the sheet.
// Exits with 2 for too few arguments, 1 for a failure and 0 once the sheet is written.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: ss-contact-sheet OUT.png [--title TEXT] [--columns N] [--width PX] LABEL=FILE...\n";
        return 2;
    }
    sheet::Style style;
    std::vector<sheet::Tile> tiles;
    try {
        for (int i = 2; i < argc; ++i) {
            const std::string a = argv[i];
            if ((a == "--title" || a == "--columns" || a == "--width") && i + 1 < argc) {
                const std::string v = argv[++i];
                if (a == "--title")
                    style.title = v;
                else if (a == "--columns")
                    style.columns = std::stoi(v);
                else
                    style.thumbWidth = std::stoi(v);
                continue;
            }
            // Splits at the first '=', so "A=b=c.png" is labelled "A" and read from "b=c.png".
            // Without one, the whole argument is both caption and path.
            const auto eq = a.find('=');
            const std::string label = eq == std::string::npos ? a : a.substr(0, eq);
            const std::string file = eq == std::string::npos ? a : a.substr(eq + 1);
            tiles.push_back({label, engine::render::readPng(file)});
        }
        engine::render::writePng(argv[1], sheet::contactSheet(tiles, style));
    } catch (const std::exception& e) {
        std::cerr << "ss-contact-sheet: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrote " << argv[1] << " (" << tiles.size() << " pictures)\n";
    return 0;
}
