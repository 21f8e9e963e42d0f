// Writes the game's asset tree from the content description:
//   assetgen <content folder> <asset folder> <TrueType folder>
// Text assets are copied as they stand, pictures and sounds are made from their descriptions,
// the fonts listed in fonts.txt are copied from the TrueType folder. The asset folder is
// emptied first, so a file removed from the description leaves the tree as well.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "PictureMaker.h"
#include "SoundMaker.h"

namespace fs = std::filesystem;

namespace {

// Gives an empty list for a missing folder, so content without a tree, pictures or sounds folder
// is accepted. The recursive walk takes regular files of every kind; the flat one takes only those
// ending in .txt.
std::vector<fs::path> sortedFiles(const fs::path& folder, bool recursive) {
    std::vector<fs::path> files;
    if (!fs::exists(folder)) {
        return files;
    }
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(entry.path());
            }
        }
    } else {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().extension() == ".txt") {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration has no set order. Sorting fixes the order in which the description files
    // reach the makers, so it doesn't depend on the disk.
    std::sort(files.begin(), files.end());
    return files;
}

// Refuses a path that already exists. As main empties the asset folder first, a file found here
// was put there by this same run, for instance by copyTree.
void writeNew(const fs::path& path, const std::string& bytes) {
    if (fs::exists(path)) {
        throw std::runtime_error("made twice: " + path.string());
    }
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path.string());
    }
}

void copyTree(const fs::path& from, const fs::path& to) {
    for (const fs::path& file : sortedFiles(from, true)) {
        // The path below the source folder is kept: tree/ui/a.txt lands in ui/a.txt under the
        // target.
        const fs::path target = to / fs::relative(file, from);
        fs::create_directories(target.parent_path());
        fs::copy_file(file, target, fs::copy_options::overwrite_existing);
    }
}

// One maker takes in all the description files, and writing starts only after the last of them has
// run.
void makePictures(const fs::path& content, const fs::path& out, const std::string& fonts) {
    assetgen::PictureMaker maker(fonts);
    for (const fs::path& file : sortedFiles(content / "pictures", false)) {
        maker.run(assetgen::readLines(file.string()));
    }
    for (const auto& [name, canvas] : maker.pictures()) {
        // A draft stays in the maker's map but gets no file of its own.
        if (maker.isDraft(name)) {
            continue;
        }
        writeNew(out / name, assetgen::encodePng(canvas));
    }
}

void makeSounds(const fs::path& content, const fs::path& out) {
    assetgen::SoundMaker maker;
    for (const fs::path& file : sortedFiles(content / "sounds", false)) {
        maker.run(assetgen::readLines(file.string()));
    }
    for (const auto& [name, bytes] : maker.sounds()) {
        writeNew(out / name, bytes);
    }
}

// fonts.txt: one TrueType file name a line, copied into fonts/.
void copyFonts(const fs::path& content, const fs::path& out, const fs::path& fonts) {
    // Only the first word of a line is used, both to find the font and to name the copy.
    for (const assetgen::Line& line : assetgen::readLines((content / "fonts.txt").string())) {
        const fs::path source = fonts / line.word(0);
        if (!fs::exists(source)) {
            line.fail("no font file " + source.string());
        }
        fs::create_directories(out / "fonts");
        fs::copy_file(source, out / "fonts" / line.word(0), fs::copy_options::overwrite_existing);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <content folder> <asset folder> <TrueType folder>\n",
                     argv[0]);
        return 2;
    }
    const fs::path content = argv[1];
    const fs::path out = argv[2];
    try {
        // Emptying comes before all other steps, since writeNew would stop at files left by an
        // earlier run. The two copying steps overwrite without complaint, so they go before the
        // pictures and sounds: a made file that clashes with a copied one is then reported instead
        // of replacing it.
        fs::remove_all(out);
        fs::create_directories(out);
        copyTree(content / "tree", out);
        copyFonts(content, out, argv[3]);
        makePictures(content, out, argv[3]);
        makeSounds(content, out);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "assetgen: %s\n", error.what());
        return 1;
    }
    return 0;
}
