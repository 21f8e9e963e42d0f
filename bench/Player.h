// For the benchmarks that build a screen of their own on a few files, without starting the
// game: a new player as the main menu makes one, and pictures written where the screen looks.
#pragma once

#include "base/MRK3Save.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "files/KZFileSystem.h"
#include "files/PLProfileSystem.h"
#include "play/COPlayStage.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace benchplayer {

// A 2 x 2 orange picture.
const unsigned char kPicture[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
    0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xdf, 0xa0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x5f, 0x0a, 0x0a, 0x79, 0xa7, 0x18,
    0xb0, 0x38, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Writes the picture as folder/name.png; false when it could not be written.
inline bool writePicture(const std::string& folder, const std::string& name) {
    std::ofstream out(folder + name + ".png", std::ios::binary);
    out.write(reinterpret_cast<const char*>(kPicture), sizeof(kPicture));
    return bool(out.flush());
}

// The player named user made and current, with the keys a new player starts with; her saves go
// to a temporary folder mounted at "/saves/". False when that failed.
inline bool makeNewPlayer(const char* user = "Bench") {
    char folder[] = "/tmp/mercanto-bench-saves-XXXXXX";
    if (!mkdtemp(folder)) {
        return false;
    }
    KZFileSystem::instance()->mountLocal("/saves/", std::string(folder) + "/", true);
    PLProfileSystem* profiles = PLProfileSystem::instance();
    if (!profiles->addUser(user) || !profiles->switchUser(user)) {
        return false;
    }
    MRK3Save::writeNewPlayer();
    return true;
}

#ifdef MERCANTO_ASSETS_DIR
// The generated content mounted at "/assets/" too: the game's own tables and types.
inline void mountGeneratedAssets() {
    KZFileSystem::instance()->mountLocal("/assets/", MERCANTO_ASSETS_DIR "/", false);
}

// Whether the generated content has a file of that name and extension (".png", ".kze") in any
// folder: resources are named by their file's base name, and a second one is a duplicate.
inline bool generated(const std::string& name, const std::string& extension) {
    static const std::set<std::string> names = [] {
        std::set<std::string> found;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(MERCANTO_ASSETS_DIR, error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            found.insert(it->path().filename().string());
        }
        return found;
    }();
    return names.count(name + extension) > 0;
}

inline bool generatedPicture(const std::string& name) {
    return generated(name, ".png");
}
#endif

// The root's screens taken down at exit, before the managers of the pictures and fonts they
// hold: called once those managers exist (after a screen was shown), since the managers made
// later go first.
inline void clearRootAtExit() {
    std::atexit([] {
        KZEntity* root = KZEntitySystem::instance()->getRoot();
        while (root->getNumChildren() > 0) {
            root->removeChildAt(0);
        }
        root->update(0.0f);
    });
}

// A play stage of the department under the root, taken over as a day's stage is (its tables
// read), its day not built: for a floor laid out by the benchmark itself.
inline COPlayStage* addPlayStage(const std::string& department) {
    KZEntityPtr entity = KZEntitySystem::instance()->createEntity("");
    entity->setName(department);
    COPlayStage* stage = entity->addComponent<COPlayStage>();
    KZEntitySystem::instance()->getRoot()->appendChild(entity);
    clearRootAtExit();
    return stage;
}

} // namespace benchplayer
