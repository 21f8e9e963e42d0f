/*
 * Writes small effect files into a mounted asset folder, loads them by name through the particle
 * manager and checks the description that comes out. The tests cover how keys become kinds,
 * curves, scalars and forces, what absent keys and files give, and how one description is shared
 * by counting acquires and releases. The manager is one shared instance, so it is destroyed around
 * each test and nothing loaded by one test reaches the next. Log output is captured where the
 * number of warnings is part of the expected result.
 */
#include "scene/KZParticleMgr.h"

#include "support/LogCapture.h"
#include "support/MountedFilesTest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two particle kinds with their "var" and "change" entries, a percent entry, global curves and
// one force of each kind. start2 has curve keys but no name, so it is no kind.
const char* kTwoKinds = "life=2.5;\n"
                        "left=-3.9;\ntop=1;\nright=40.7;\nbottom=21;\n"
                        "percent.number0=0.5;\npercent.size0=2;\npercent.size1=4;\n"
                        "start0.name=spark;\nstart0.resName=star;\nstart0.drawMode=1;\n"
                        "start0.attachEmitter=0;\nstart0.randStartFrame=1;\nstart0.zOrder=3;\n"
                        "start0.alignToMotion=1;\nstart0.keepATM=1;\nstart0.dDegree=45;\n"
                        "start0.number0=10;\nstart0.life0=1;\n"
                        "start0.size0=1;\nstart0.size2=9;\n"
                        "start0.emissionAngle0=90;\nstart0.emissionRange0=30;\n"
                        "start1.name=smoke;\nstart1.resName=puff;\nstart1.drawMode=0;\n"
                        "start1.attachEmitter=1;\nstart1.randStartFrame=0;\nstart1.zOrder=0;\n"
                        "start1.alignToMotion=0;\nstart1.keepATM=0;\nstart1.dDegree=0;\n"
                        "start1.velocity0=1;\nstart1.velocity1=2;\nstart1.velocity2=3;\n"
                        "start2.size0=5;\n"
                        "var0.name=v;\nvar0.number0=2;\nvar0.colorR0=0.1;\n"
                        "var1.name=v;\n"
                        "change0.name=c;\nchange0.size0=1;\nchange0.size1=0;\n"
                        "change0.number0=99;\n"
                        "change1.name=c;\n"
                        "force0.name=wind;\nforce0.pointForce=0;\n"
                        "force0.x0=0;\nforce0.y0=0;\nforce0.x1=10;\nforce0.y1=0;\n"
                        "force0.x2=10;\nforce0.y2=10;\nforce0.x3=0;\nforce0.y3=10;\n"
                        "force0.str0=5;\nforce0.angle0=0;\n"
                        "force1.name=blast;\nforce1.pointForce=1;\n"
                        "force1.x0=0;\nforce1.y0=0;\nforce1.x1=1;\nforce1.y1=0;\n"
                        "force1.x2=1;\nforce1.y2=1;\nforce1.x3=0;\nforce1.y3=1;\n"
                        "force1.fX=7;\nforce1.fY=8;\nforce1.range0=90;\n"
                        "global.visibility0=1;\nglobal.visibility1=0;\nglobal.tint0=0.25;\n"
                        "global.tintG=0.5;\nglobal.tintB=1;\n";

class ParticleMgrTest : public MountedFilesTest {
protected:
    void SetUp() override {
        MountedFilesTest::SetUp();
        // An instance left from an earlier test would keep its entries and hide the files this
        // test writes.
        KZParticleMgr::destroy();
    }
    void TearDown() override {
        // The manager goes while the files are still mounted, in the reverse order of the set-up.
        KZParticleMgr::destroy();
        MountedFilesTest::TearDown();
    }
};

TEST_F(ParticleMgrTest, ReadsKindsCurvesScalarsAndForcesOfADescription) {
    writeAsset("fx/burst.vfx", kTwoKinds);
    LogCapture log;
    // The name has neither folder nor extension; the manager finds fx/burst.vfx by it.
    KZParticleEmitterData* data = KZParticleMgr::instance()->acquire("burst", false);
    ASSERT_NE(data, nullptr);

    EXPECT_EQ(data->name, "burst");
    EXPECT_FLOAT_EQ(data->life, 2.5f);
    // Whole-number fields cut the fraction off towards zero: -3.9 gives -3, where rounding down
    // would give -4, and 40.7 gives 40.
    EXPECT_EQ(data->left, -3);
    EXPECT_EQ(data->top, 1);
    EXPECT_EQ(data->right, 40);
    EXPECT_EQ(data->bottom, 21);
    EXPECT_EQ(data->percent.number, KZParticleCurve{0.5f});
    EXPECT_EQ(data->percent.size, (KZParticleCurve{2, 4}));

    // The checks below index the kinds, so a wrong count has to stop the test here.
    ASSERT_EQ(data->kindCount(), 2);
    const KZParticleParams& spark = data->start[0];
    EXPECT_EQ(spark.name, "spark");
    EXPECT_EQ(spark.resName, "star");
    EXPECT_TRUE(spark.drawMode);
    EXPECT_FALSE(spark.attachEmitter);
    EXPECT_TRUE(spark.randStartFrame);
    EXPECT_FLOAT_EQ(spark.zOrder, 3);
    EXPECT_TRUE(spark.alignToMotion && spark.keepATM);
    EXPECT_FLOAT_EQ(spark.dDegree, 45);
    // Curve keys count from 0 without gaps: size2 is never reached.
    EXPECT_EQ(spark.size, KZParticleCurve{1});
    EXPECT_EQ(spark.emissionAngle, KZParticleCurve{90});
    // Keys 0, 1 and 2 become the samples in that order.
    EXPECT_EQ(data->start[1].velocity, (KZParticleCurve{1, 2, 3}));
    EXPECT_TRUE(data->start[1].attachEmitter);

    EXPECT_EQ(data->var[0].number, KZParticleCurve{2});
    EXPECT_EQ(data->var[0].colorR, KZParticleCurve{0.1f});
    EXPECT_TRUE(data->var[0].resName.empty()) << "var entries read no start values";
    // A change curve runs over a particle's life, so {1, 0} shrinks it from full size to nothing.
    EXPECT_EQ(data->change[0].size, (KZParticleCurve{1, 0}));
    // The file does hold change0.number0=99, so an empty curve here shows that the key is passed
    // over, not that it is absent.
    EXPECT_TRUE(data->change[0].number.empty()) << "change entries read no rate";

    EXPECT_EQ(data->globalVisibility, (KZParticleCurve{1, 0}));
    EXPECT_EQ(data->globalTint, KZParticleCurve{0.25f});
    // -1 lies outside the colour range, so an unset channel can be told from one set to 0.
    EXPECT_FLOAT_EQ(data->tintR, -1) << "missing: -1";
    EXPECT_FLOAT_EQ(data->tintG, 0.5f);
    EXPECT_FLOAT_EQ(data->tintB, 1);
    EXPECT_EQ(log.count("Trying to get undefined property global.tintR"), 1);

    ASSERT_EQ(data->forces.size(), 2u);
    const KZParticleForceData& wind = data->forces[0]->data();
    EXPECT_EQ(wind.name, "wind");
    EXPECT_FALSE(wind.pointForce);
    // The corners are numbered 0 to 3, and index 2 takes force0.x2 and force0.y2.
    EXPECT_EQ(wind.polygon[2], KZ2DVec(10, 10));
    EXPECT_EQ(wind.str, KZParticleCurve{5});
    // str is the curve from the file, while strength is its value at one moment, which stays 0
    // until evaluate has run.
    EXPECT_FLOAT_EQ(wind.strength, 0) << "nothing evaluated yet";
    const KZParticleForceData& blast = data->forces[1]->data();
    EXPECT_TRUE(blast.pointForce);
    EXPECT_FLOAT_EQ(blast.fX, 7);
    EXPECT_FLOAT_EQ(blast.fY, 8);
    EXPECT_EQ(blast.range, KZParticleCurve{90});
    // This shorter text also matches the tintR line, so a count of 1 means that no other key was
    // reported. Looking for the next sample of a curve, such as start0.size1, and finding none is
    // silent.
    EXPECT_EQ(log.count("Trying to get undefined property"), 1);

    KZParticleMgr::instance()->release("burst");
}

TEST_F(ParticleMgrTest, ShortVarAndChangeGroupsGiveEmptyEntries) {
    writeAsset("one.vfx", "life=1;\nstart0.name=a;\nstart1.name=b;\nvar0.name=v;\n"
                          "var0.size0=3;\n");
    LogCapture log;
    KZParticleEmitterData* data = KZParticleMgr::instance()->acquire("one", false);
    ASSERT_EQ(data->kindCount(), 2);
    // There are two kinds but one var entry and no change entry. An index past the end of a group
    // gives an entry with empty curves, even 5, which is past the kinds too, so callers need no
    // range check of their own.
    EXPECT_EQ(data->varOf(0).size, KZParticleCurve{3});
    EXPECT_TRUE(data->varOf(1).size.empty());
    EXPECT_TRUE(data->changeOf(0).size.empty());
    EXPECT_TRUE(data->changeOf(5).visibility.empty());
    KZParticleMgr::instance()->release("one");
}

TEST_F(ParticleMgrTest, MissingFileOrKeysGiveADescriptionThatEmitsNothing) {
    LogCapture log;
    KZParticleEmitterData* data = KZParticleMgr::instance()->acquire("nothere", false);
    // An unknown name still gives a description, never null, so callers can bind the result as it
    // is. With no kinds there is nothing to spawn.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->kindCount(), 0);
    EXPECT_TRUE(data->forces.empty());
    // Scalars without a key read -1, and an emission life of -1 ends in the first update.
    EXPECT_FLOAT_EQ(data->life, -1);
    EXPECT_EQ(data->left, -1);
    EXPECT_EQ(log.count("Trying to acquire non-existant resource nothere"), 1);
    // An absent file goes through the same key lookups as an empty one, so the absent keys are
    // logged as well.
    EXPECT_EQ(log.count("Trying to get undefined property life"), 1);
    KZParticleMgr::instance()->release("nothere");
}

TEST_F(ParticleMgrTest, SharesOneDescriptionAndFreesItAfterTheLastRelease) {
    writeAsset("a/glow.vfx", "life=1;\n");
    // Same base name with another extension: it must not be taken for the effect.
    writeAsset("glow.txt", "life=5;\n");
    KZParticleMgr* mgr = KZParticleMgr::instance();
    EXPECT_EQ(mgr->getResourcePath("glow"), "/assets/a/glow.vfx");
    KZParticleEmitterData* first = mgr->acquire("glow", false);
    // The second acquire returns the same pointer and counts as one more holder, so two releases
    // are due.
    EXPECT_EQ(mgr->acquire("glow", false), first);
    mgr->release("glow");
    // One holder is left after the first release, so the description must still be there.
    EXPECT_EQ(mgr->getEntry("glow")->resource, first);
    mgr->release("glow");
    // The entry stays known by its name and just drops its description, so a later acquire can
    // load it again.
    EXPECT_EQ(mgr->getEntry("glow")->resource, nullptr);
}

TEST_F(ParticleMgrTest, AChangedFileTakesEffectOnlyWhenLoadedAnew) {
    writeAsset("glow.vfx", "life=1;\n");
    KZParticleMgr* mgr = KZParticleMgr::instance();
    KZParticleEmitterData* held = mgr->acquire("glow", false);
    // writeAsset returns the path of the file it wrote, which is what the manager is told has
    // changed.
    mgr->onFileChanged(writeAsset("glow.vfx", "life=7;\n"), false);
    // The description in use is neither replaced nor altered, so pointers to it stay valid.
    EXPECT_FLOAT_EQ(held->life, 1);
    mgr->release("glow");
    // The release above was the last one, which freed the old description, so this acquire reads
    // the file again and finds 7.
    EXPECT_FLOAT_EQ(mgr->acquire("glow", false)->life, 7);
    mgr->release("glow");
}

} // namespace
