// Reads arbitrary text as the files of a one-scene cinematic (the scene, its animation and its
// wait sequence, separated by lines "----") and plays it: building the scene's nodes, keying
// their animations, waiting, clicking through and finishing must neither crash nor leave the
// tree in a state the next input trips on.
#include "FuzzSupport.h"

#include "app/Game.h"
#include "app/KZRegistration.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "frontend/COCinematic.h"
#include "scene/CO2DNode.h"
#include "scene/KZCOInputSystem.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace fuzzsupport;

namespace {

constexpr float kStep = 1.0f / 60.0f;

std::string setUp() {
    static AssetFolder folder("cinematic");
    const std::string assets = folder.assets();
    writeText(assets + "entityTypes/cinematicSkipButton.kze",
              R"({"CO2DNode": {"width": 10, "height": 10}, "CO2DAnim": {}, "CO2DButton": {}})");
    for (const char* name : {"mainMenu", "Rio_Fruit", "creditsPad"}) {
        writeText(assets + "entityTypes/" + name + ".kze", "{}");
    }
    writeText(assets + "entityTypes/txtHello.kze", R"({"CO2DNode": {"width": 5}})");
    copyFromFuzzFolder("corpus/png/rgb.png", assets + "birdPic.png");
    folder.mount(true);
    registerEngineClasses(&registerGameClasses);
    KZEntityTypeMgr::instance();
    return assets + "Cinematics/fuzz/";
}

void clearTree() {
    KZEntity* root = KZEntitySystem::instance()->getRoot();
    for (int i = root->getNumChildren() - 1; i >= 0; --i) {
        root->removeChildAt(i);
    }
    root->update(0);
}

} // namespace

// Nesting deep enough to matter takes a few kilobytes to write, more than libFuzzer's default
// length limit: the target raises it unless the command line gives one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static char maxLen[] = "-max_len=16384";
    static std::vector<char*> args;
    for (int i = 1; i < *argc; ++i) {
        if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) {
            return 0;
        }
    }
    args.assign(*argv, *argv + *argc);
    args.insert(args.begin() + 1, maxLen);
    args.push_back(nullptr);
    ++*argc;
    *argv = args.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = setUp();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"scene_1.kzfe", "anim_1.kzfa", "seq_1.kzfq"};
    size_t from = 0;
    for (const char* name : names) {
        const size_t end = std::min(input.find("\n----\n", from), input.size());
        writeText(folder + name, from < input.size() ? input.substr(from, end - from) : "");
        from = end == input.size() ? end : end + 6;
    }

    KZEntity* root = KZEntitySystem::instance()->getRoot();
    KZEntityPtr keep;
    {
        KZEntity* entity = root->appendNewChild("");
        CO2DNode* node = entity->addComponent<CO2DNode>();
        node->setWidth(1280);
        node->setHeight(768);
        COCinematic* cinematic = entity->addComponent<COCinematic>();
        keep = entity->selfRef();
        cinematic->play("fuzz");
    }
    // Two seconds of steps with a click every half second, then a long step past any wait.
    for (int step = 1; step <= 120; ++step) {
        root->update(kStep);
        if (step % 30 == 0) {
            KZCOInputSystem::instance()->eventLeftMouseUp.raise(nullptr, 10, 10);
        }
    }
    root->update(30.0f);
    KZCOInputSystem::instance()->eventLeftMouseUp.raise(nullptr, 10, 10);
    root->update(kStep);
    keep.reset();
    clearTree();
    return 0;
}
