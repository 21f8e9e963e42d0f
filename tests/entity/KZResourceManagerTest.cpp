/*
 * Checks the counting, holding, file choice and reloading of KZResourceManager through a small
 * manager that logs its calls. ThingMgr supplies the load, free and reload slots, and its three
 * lists tell the tests which of them ran and in what order. Files are written before the manager
 * is made, because its constructor scans the assets. Later file changes are passed on by hand
 * through fs->onFileChanged, whose second argument is true for a deletion.
 */
#include "TypesTestSupport.h"

#include "entity/KZResourceManager.h"

#include <memory>
#include <vector>

namespace {

struct Thing {
    std::string path;
};

// A manager of "kad", "png", "jpg" files that records every slot call.
class ThingMgr : public KZResourceManager<Thing*> {
public:
    // The scan needs the extensions from getExtensions. It runs here because virtual calls made
    // during the base class constructor would not reach this override.
    ThingMgr() { scanAssets(); }
    // Must happen in this destructor: by the time the base destructor runs, freeResource no longer
    // resolves to this class.
    ~ThingMgr() override { destroyResources(); }

    void getExtensions(std::vector<std::string>& out) override {
        // The order is a ranking: a kad file is preferred to a png, and a png to a jpg.
        out.insert(out.end(), {"kad", "png", "jpg"});
    }

    std::vector<std::string> loads;
    std::vector<std::string> frees;
    std::vector<std::string> reloads;
    bool failLoads = false;

protected:
    Thing* loadResource(const std::string& name) override {
        // Recorded before anything can fail, so unsuccessful attempts show up in the list too.
        loads.push_back(name);
        const std::string path = getResourcePath(name);
        if (failLoads || path.empty()) {
            return nullptr;
        }
        return new Thing{path};
    }
    void freeResource(Thing* thing) override {
        // Accepts null, as a failed load leaves an entry without a Thing.
        if (thing) {
            frees.push_back(thing->path);
            delete thing;
        }
    }
    void reloadResource(Thing* thing, const std::string& path) override {
        // Alters the Thing in place, so pointers already handed out by acquire stay valid across a
        // reload.
        reloads.push_back(path);
        thing->path = path;
    }
};

class ResourceManagerTest : public AssetsTest {
protected:
    std::unique_ptr<ThingMgr> makeManager() { return std::make_unique<ThingMgr>(); }
};

TEST_F(ResourceManagerTest, CountsLoadOnceAndFreeAtTheLastRelease) {
    writeAsset("a.png", "");
    auto mgr = makeManager();
    Thing* first = mgr->acquire("a", false);
    ASSERT_NE(first, nullptr);
    // The count is now 2 with a single load. The first release brings it to 1 and frees nothing,
    // the second to 0.
    EXPECT_EQ(mgr->acquire("a", false), first);
    EXPECT_EQ(mgr->loads.size(), 1u);

    mgr->release("a");
    EXPECT_TRUE(mgr->frees.empty());
    mgr->release("a");
    EXPECT_EQ(mgr->frees, std::vector<std::string>{"/assets/a.png"});
    // The entry outlives its resource, so the name stays known and can be loaded again.
    EXPECT_EQ(mgr->getEntry("a")->resource, nullptr);

    captureLog();
    mgr->release("a");
    EXPECT_NE(capturedLog().find("Trying to release resource that wasn't acquired (refCount is 0)"),
              std::string::npos);

    // Unloaded again: the next acquire loads anew.
    mgr->acquire("a", false);
    EXPECT_EQ(mgr->loads.size(), 2u);
    mgr->release("a");
}

TEST_F(ResourceManagerTest, AHoldKeepsWhatIsLetGoUntilTheLastHoldCloses) {
    writeAsset("a.png", "");
    writeAsset("b.png", "");
    writeAsset("c.png", "");
    auto mgr = makeManager();
    mgr->acquire("a", false);
    // Holds nest: two are open, so the first close must free nothing.
    mgr->openHold();
    mgr->openHold();
    mgr->acquire("b", false);
    // The count of "a" drops to 0 here, but the open hold puts off the free.
    mgr->release("a");
    mgr->release("b");
    // Let go of and taken again while held: no second load.
    mgr->acquire("b", false);
    mgr->acquire("c", false);
    mgr->release("c");
    EXPECT_EQ(mgr->loads, (std::vector<std::string>{"a", "b", "c"}));
    mgr->closeHold();
    EXPECT_TRUE(mgr->frees.empty());

    // The last close frees what nobody took again, once each.
    mgr->closeHold();
    // "b" was released and taken again, so its count is 1 and it stays loaded. "a" and "c" ended
    // at 0 and go.
    EXPECT_EQ(mgr->frees, (std::vector<std::string>{"/assets/a.png", "/assets/c.png"}));
    EXPECT_NE(mgr->getEntry("b")->resource, nullptr);
    mgr->release("b");
    EXPECT_EQ(mgr->frees.size(), 3u);

    // A close without an open changes nothing.
    mgr->closeHold();
    mgr->acquire("a", false);
    mgr->release("a");
    EXPECT_EQ(mgr->frees.size(), 4u);
}

TEST_F(ResourceManagerTest, PermanentAcquireAddsNoCountAndIsNeverFreedByRelease) {
    writeAsset("a.png", "");
    writeAsset("b.png", "");
    auto mgr = makeManager();

    mgr->acquire("a", true);
    // A permanent acquire leaves the count at 0, so a release after it is one too many and gets
    // reported.
    captureLog();
    mgr->release("a");
    EXPECT_NE(capturedLog().find("(refCount is 0)"), std::string::npos);

    mgr->acquire("b", false);
    // The count stays 1 from the line above. The release takes it to 0, yet the resource survives
    // because it was marked permanent in between.
    mgr->acquire("b", true);
    mgr->release("b");
    EXPECT_EQ(mgr->getEntry("b")->refCount, 0);
    EXPECT_NE(mgr->getEntry("b")->resource, nullptr);
    EXPECT_TRUE(mgr->frees.empty());
}

TEST_F(ResourceManagerTest, UnknownNamesAreReportedAndGetAnEmptyEntry) {
    auto mgr = makeManager();
    captureLog();
    EXPECT_EQ(mgr->acquire("ghost", false), nullptr);
    mgr->release("nobody");
    mgr->releaseResource("nobody");
    // "N/A" answers for a name without an entry. A name that has an entry but no file gives an
    // empty path, as "ghost" does below.
    EXPECT_EQ(mgr->getResourcePath("nobody"), "N/A");
    const std::string log = capturedLog();
    EXPECT_NE(log.find("Trying to acquire non-existant resource ghost"), std::string::npos);
    EXPECT_NE(log.find("Trying to release a non-existant resource: nobody"), std::string::npos);
    EXPECT_NE(log.find("release non-existant resource: nobody"), std::string::npos);
    EXPECT_NE(log.find("Resource not found: [nobody]"), std::string::npos);

    // Acquiring an unknown name still runs the load slot and leaves an entry with a count of 1,
    // while releasing or asking for the path of one creates nothing.
    EXPECT_EQ(mgr->loads, std::vector<std::string>{"ghost"});
    EXPECT_TRUE(mgr->hasResource("ghost"));
    EXPECT_EQ(mgr->getResourcePath("ghost"), "");
    EXPECT_EQ(mgr->getEntry("ghost")->refCount, 1);
}

TEST_F(ResourceManagerTest, FailedLoadStillCountsAndIsRetried) {
    writeAsset("a.png", "");
    auto mgr = makeManager();
    mgr->failLoads = true;
    EXPECT_EQ(mgr->acquire("a", false), nullptr);
    EXPECT_EQ(mgr->getEntry("a")->refCount, 1);
    mgr->failLoads = false;
    // With no resource in the entry, the second acquire tries again. The failed one counted as
    // well, so the count is 2 and two releases are needed.
    EXPECT_NE(mgr->acquire("a", false), nullptr);
    EXPECT_EQ(mgr->loads.size(), 2u);
    mgr->release("a");
    mgr->release("a");
}

TEST_F(ResourceManagerTest, PreferredExtensionIsActiveWithoutDuplicateMessage) {
    writeAsset("a.png", "");
    writeAsset("sub/a.kad", "");
    writeAsset("b.JPG", "");
    writeAsset("b.png", "");
    // Starts before the manager exists, since duplicates would be reported by the scan in its
    // constructor.
    captureLog();
    auto mgr = makeManager();
    EXPECT_EQ(capturedLog().find("Duplicate resource found"), std::string::npos);

    EXPECT_EQ(mgr->getResourcePath("a"), "/assets/sub/a.kad");
    // Paths are kept in order of preference with the active file in front, even though the kad
    // file lies in a subfolder.
    EXPECT_EQ(mgr->getEntry("a")->paths,
              (std::vector<std::string>{"/assets/sub/a.kad", "/assets/a.png"}));
    EXPECT_EQ(mgr->getResourcePath("b"), "/assets/b.png");

    // Deleting the active file activates the next best one and reloads a loaded resource.
    mgr->acquire("a", false);
    fs->onFileChanged(deleteAsset("sub/a.kad"), true);
    EXPECT_EQ(mgr->getResourcePath("a"), "/assets/a.png");
    EXPECT_EQ(mgr->reloads, std::vector<std::string>{"/assets/a.png"});
    mgr->release("a");
}

TEST_F(ResourceManagerTest, DuplicatesInTwoFoldersKeepTheFirstFound) {
    writeAsset("one/a.png", "");
    writeAsset("two/a.png", "");
    captureLog();
    auto mgr = makeManager();
    const std::string log = capturedLog();
    // Which folder is scanned first is not fixed, so the test takes the order from the entry and
    // builds the expected message from it.
    const std::string active = mgr->getResourcePath("a");
    const std::vector<std::string>& paths = mgr->getEntry("a")->paths;
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_EQ(active, paths[0]);
    const std::string expected =
        "Duplicate resource found: [" + paths[0] + "] and [" + paths[1] + "]";
    EXPECT_NE(log.find(expected), std::string::npos) << log;
}

TEST_F(ResourceManagerTest, ChangeNoticesReloadOnlyLoadedResources) {
    writeAsset("a.png", "");
    writeAsset("b.png", "");
    auto mgr = makeManager();
    mgr->acquire("a", false);

    fs->onFileChanged(writeAsset("a.png", "new"), false);
    EXPECT_EQ(mgr->reloads, std::vector<std::string>{"/assets/a.png"});
    // A notice about a known file must not add its path a second time.
    EXPECT_EQ(mgr->getEntry("a")->paths.size(), 1u);

    fs->onFileChanged(writeAsset("b.png", "new"), false);
    // "b" was not acquired, so its notice causes neither a reload nor a first load.
    EXPECT_EQ(mgr->reloads.size(), 1u);
    EXPECT_EQ(mgr->loads, std::vector<std::string>{"a"});

    // A new file shows up as a new, unloaded name.
    fs->onFileChanged(writeAsset("new/c.jpg", ""), false);
    ASSERT_TRUE(mgr->hasResource("c"));
    EXPECT_EQ(mgr->getResourcePath("c"), "/assets/new/c.jpg");
    EXPECT_EQ(mgr->getEntry("c")->resource, nullptr);

    // A better file for a loaded name becomes active and is reloaded from.
    fs->onFileChanged(writeAsset("a.kad", ""), false);
    EXPECT_EQ(mgr->getResourcePath("a"), "/assets/a.kad");
    EXPECT_EQ(mgr->reloads.back(), "/assets/a.kad");

    // Other extensions never reach the manager; deleting an unknown name does nothing.
    fs->onFileChanged(writeAsset("a.txt", ""), false);
    fs->onFileChanged("/assets/zzz.png", true);
    EXPECT_FALSE(mgr->hasResource("zzz"));
    // The two reloads are the edited a.png and the a.kad that replaced it; the last two notices
    // added none.
    EXPECT_EQ(mgr->reloads.size(), 2u);
    mgr->release("a");
}

TEST_F(ResourceManagerTest, DeletingTheOnlyFileReloadsWithAnEmptyPath) {
    writeAsset("a.png", "");
    auto mgr = makeManager();
    mgr->acquire("a", false);
    fs->onFileChanged(deleteAsset("a.png"), true);
    // The loaded Thing is told with an empty path instead of being freed, because someone still
    // holds it. The entry stays, with no paths.
    EXPECT_EQ(mgr->reloads, std::vector<std::string>{""});
    EXPECT_EQ(mgr->getResourcePath("a"), "");
    EXPECT_TRUE(mgr->getEntry("a")->paths.empty());
    mgr->release("a");
}

TEST_F(ResourceManagerTest, ExtensionsCompareInLowerCaseInScanAndNotices) {
    writeAsset("up.PNG", "");
    writeAsset("up.Kad", "");
    auto mgr = makeManager();
    // Case is ignored when ranking, so ".Kad" beats ".PNG", but the stored path keeps the spelling
    // of the file.
    EXPECT_EQ(mgr->getResourcePath("up"), "/assets/up.Kad");

    mgr->acquire("up", false);
    fs->onFileChanged(writeAsset("up.Kad", "changed"), false);
    EXPECT_EQ(mgr->reloads, std::vector<std::string>{"/assets/up.Kad"});
    fs->onFileChanged(deleteAsset("up.Kad"), true);
    EXPECT_EQ(mgr->getResourcePath("up"), "/assets/up.PNG");
    mgr->release("up");
}

TEST_F(ResourceManagerTest, ResourceNamesComeOnceInOrderFirstMet) {
    writeAsset("x/b.kad", "");
    writeAsset("x/a.png", "");
    writeAsset("x/b.png", "");
    writeAsset("y/c.png", "");
    auto mgr = makeManager();
    // An entry already in the vector shows that names are appended and the caller's content is
    // kept.
    std::vector<std::string> names{"kept"};
    mgr->getResourceNames(names, "/assets/x/");
    EXPECT_EQ(names[0], "kept");
    // "b" comes before "a" and once only, although two files carry that name. "c" lies outside the
    // given folder and is left out.
    EXPECT_EQ(names[1], "b");
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "a");
}

TEST_F(ResourceManagerTest, TeardownFreesEverythingAndReportsWhatIsStillHeld) {
    writeAsset("a.png", "");
    writeAsset("b.png", "");
    writeAsset("c.png", "");
    auto mgr = makeManager();
    mgr->acquire("a", false);
    // Permanent, so its count is 0 and teardown has nothing to report about it. "a" has a count of
    // 1 and gives the single "Remaining" line.
    mgr->acquire("b", true);
    captureLog();
    // The destructor calls this again at the end of the test, so a second call on an emptied
    // manager has to be harmless.
    mgr->destroyResources();
    const std::string log = capturedLog();
    EXPECT_NE(log.find("Remaining 1 refCounts for resource a"), std::string::npos);
    EXPECT_EQ(countOf(log, "Remaining"), 1);
    EXPECT_EQ(mgr->frees.size(), 2u);
    EXPECT_FALSE(mgr->hasResource("c"));
}

TEST_F(ResourceManagerTest, ReleaseAllFreesWithoutMessages) {
    writeAsset("a.png", "");
    auto mgr = makeManager();
    mgr->acquire("a", false);
    captureLog();
    // "a" still has a count of 1, but unlike destroyResources this says nothing about it. The
    // entry goes along with the resource.
    mgr->releaseAll();
    EXPECT_EQ(capturedLog(), "");
    EXPECT_EQ(mgr->frees.size(), 1u);
    EXPECT_FALSE(mgr->hasResource("a"));
}

} // namespace
