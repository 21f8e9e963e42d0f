/*
 * Turns a flat property set into an effect description. Curve samples, particle kinds and forces
 * sit under numbered keys and are read from index 0 up to the first missing one. load() creates a
 * description and hands it to read(), which refills every group; readGroup() passes each entry to
 * readEntry(), where the group's prefix decides which fields are looked up. A kind is an index
 * shared by start, var and change, and varOf() and changeOf() cover the indices the last two lack.
 */
#include "scene/KZParticleEmitterData.h"

#include "core/KZStringUtil.h"
#include "files/KZPropertySet.h"
#include "scene/KZParticleMath.h"

namespace {

// A gap ends the curve: with size0, size1 and size3 present, only two samples are read. Without
// sample 0 the curve stays empty, which sampleCurve() reads as 0 and sampleFactor() as 1.
void readCurve(const KZPropertySet& set, const std::string& key, KZParticleCurve& curve) {
    curve.clear();
    for (int i = 0;; ++i) {
        const std::string sampleKey = key + std::to_string(i);
        if (!set.has(sampleKey)) {
            return;
        }
        curve.push_back(set.getFloat(sampleKey, -1.0f));
    }
}

void readStartValues(const KZPropertySet& set, const std::string& entry, KZParticleParams& p) {
    const std::string dot = entry + ".";
    p.name = set.getString(dot + "name");
    p.resName = set.getString(dot + "resName");
    p.drawMode = set.getBool(dot + "drawMode");
    p.attachEmitter = set.getBool(dot + "attachEmitter");
    p.randStartFrame = set.getBool(dot + "randStartFrame");
    p.zOrder = set.getFloat(dot + "zOrder", -1.0f);
    p.alignToMotion = set.getBool(dot + "alignToMotion");
    p.keepATM = set.getBool(dot + "keepATM");
    p.dDegree = set.getFloat(dot + "dDegree", -1.0f);
    readCurve(set, entry + ".emissionAngle", p.emissionAngle);
    readCurve(set, entry + ".emissionRange", p.emissionRange);
}

void readEntry(const KZPropertySet& set, const std::string& prefix, const std::string& entry,
               KZParticleParams& p) {
    if (prefix == "start") {
        readStartValues(set, entry, p);
    }
    // Change entries act over a particle's life, so these curves are not looked up for them and
    // stay empty.
    if (prefix != "change") {
        readCurve(set, entry + ".number", p.number);
        readCurve(set, entry + ".life", p.life);
        readCurve(set, entry + ".align", p.align);
        readCurve(set, entry + ".animLoopCount", p.animLoopCount);
        readCurve(set, entry + ".startFrame", p.startFrame);
    }
    readCurve(set, entry + ".size", p.size);
    readCurve(set, entry + ".velocity", p.velocity);
    readCurve(set, entry + ".weight", p.weight);
    readCurve(set, entry + ".spin", p.spin);
    readCurve(set, entry + ".motionRandom", p.motionRandom);
    readCurve(set, entry + ".visibility", p.visibility);
    readCurve(set, entry + ".colorR", p.colorR);
    readCurve(set, entry + ".colorG", p.colorG);
    readCurve(set, entry + ".colorB", p.colorB);
}

void readGroup(const KZPropertySet& set, const std::string& prefix,
               std::vector<KZParticleParams>& group) {
    for (int i = 0;; ++i) {
        const std::string entry = prefix + std::to_string(i);
        // The name key marks an entry as present: start0.name and start2.name without start1.name
        // give one kind.
        if (!set.has(entry + ".name")) {
            return;
        }
        KZParticleParams params;
        readEntry(set, prefix, entry, params);
        group.push_back(params);
    }
}

void readPercent(const KZPropertySet& set, KZParticleParams& p) {
    readCurve(set, "percent.number", p.number);
    readCurve(set, "percent.life", p.life);
    readCurve(set, "percent.size", p.size);
    readCurve(set, "percent.velocity", p.velocity);
    readCurve(set, "percent.weight", p.weight);
    readCurve(set, "percent.spin", p.spin);
    readCurve(set, "percent.motionRandom", p.motionRandom);
    readCurve(set, "percent.visibility", p.visibility);
    readCurve(set, "percent.colorR", p.colorR);
    readCurve(set, "percent.colorG", p.colorG);
    readCurve(set, "percent.colorB", p.colorB);
    readCurve(set, "percent.animLoopCount", p.animLoopCount);
}

// The corners come from x0, y0 to x3, y3, matching the four points a KZParticleForceData is
// created with. The source fX, fY is read for point forces only and otherwise stays 0.
std::unique_ptr<KZParticleForce> readForce(const KZPropertySet& set, const std::string& f) {
    KZParticleForceData data;
    data.name = set.getString(f + ".name");
    data.pointForce = set.getBool(f + ".pointForce");
    for (int j = 0; j < 4; ++j) {
        data.polygon[j].x = set.getFloat(f + ".x" + std::to_string(j), -1.0f);
        data.polygon[j].y = set.getFloat(f + ".y" + std::to_string(j), -1.0f);
    }
    if (data.pointForce) {
        data.fX = set.getFloat(f + ".fX", -1.0f);
        data.fY = set.getFloat(f + ".fY", -1.0f);
    }
    readCurve(set, f + ".str", data.str);
    readCurve(set, f + ".angle", data.angle);
    readCurve(set, f + ".range", data.range);
    return std::make_unique<KZParticleForce>(data);
}

// One shared entry with static lifetime, so varOf() and changeOf() can return a reference to it.
const KZParticleParams& emptyParams() {
    static const KZParticleParams empty;
    return empty;
}

} // namespace

std::unique_ptr<KZParticleEmitterData> KZParticleEmitterData::load(const std::string& path) {
    auto data = std::make_unique<KZParticleEmitterData>();
    KZPropertySet set;
    set.load(path);
    data->name = getFileBaseName(path);
    data->read(set);
    return data;
}

// The groups are cleared first because they are filled by appending; percent and the global curves
// need no clearing, as readCurve() empties its target.
void KZParticleEmitterData::read(const KZPropertySet& set) {
    start.clear();
    var.clear();
    change.clear();
    forces.clear();
    life = set.getFloat("life", -1.0f);
    // Toward zero on both sides: 10.9 becomes 10 and -10.9 becomes -10.
    left = truncateToInt(set.getFloat("left", -1.0f));
    top = truncateToInt(set.getFloat("top", -1.0f));
    right = truncateToInt(set.getFloat("right", -1.0f));
    bottom = truncateToInt(set.getFloat("bottom", -1.0f));
    readPercent(set, percent);
    readGroup(set, "start", start);
    readGroup(set, "var", var);
    readGroup(set, "change", change);
    for (int i = 0; set.has("force" + std::to_string(i) + ".name"); ++i) {
        forces.push_back(readForce(set, "force" + std::to_string(i)));
    }
    readCurve(set, "global.visibility", globalVisibility);
    readCurve(set, "global.tint", globalTint);
    tintR = set.getFloat("global.tintR", -1.0f);
    tintG = set.getFloat("global.tintG", -1.0f);
    tintB = set.getFloat("global.tintB", -1.0f);
}

// With three start entries and two var entries, varOf(2) gives the shared empty entry. A reference
// into the group holds only until the next read(), which clears it.
const KZParticleParams& KZParticleEmitterData::varOf(int kind) const {
    return kind >= 0 && kind < static_cast<int>(var.size()) ? var[kind] : emptyParams();
}

const KZParticleParams& KZParticleEmitterData::changeOf(int kind) const {
    return kind >= 0 && kind < static_cast<int>(change.size()) ? change[kind] : emptyParams();
}
