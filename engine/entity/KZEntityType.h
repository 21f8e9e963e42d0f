// A named prototype of an entity, read from a "kze" JSON file: the components it carries with
// their property values, its child entities (each an anonymous prototype with its own z-order
// and key) and the types it includes. When its file changes it is read again and only the
// differences reach the live entities built from it and the types that include it.
#pragma once

#include "core/KZEvent.h"
#include "core/KZRefCounted.h"
#include "core/KZVector.h"
#include "entity/KZComponentSettings.h"
#include "entity/KZEntityTypeChange.h"

#include <boost/intrusive_ptr.hpp>
#include <cstdint>
#include <deque>
#include <json/json.h>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KZEntity;
class KZEntityType;
using KZEntityTypePtr = boost::intrusive_ptr<KZEntityType>;

// Orders child definitions by address; children read from a file keep file order regardless.
struct KZEntityTypeCompare {
    bool operator()(const KZEntityTypePtr& a, const KZEntityTypePtr& b) const {
        return a.get() < b.get();
    }
};

class KZEntityType : public KZRefCounted, public KZEventListener {
public:
    // Includes nested deeper than this, or children nested deeper, are refused.
    static constexpr int maxNesting = 64;

    KZEntityType();
    ~KZEntityType() override;
    KZEntityType(const KZEntityType&) = delete;
    KZEntityType& operator=(const KZEntityType&) = delete;

    bool load(const std::string& path);
    // Replaces the definition with the one the value describes; false with messages in errors,
    // innermost first.
    bool interpret(const Json::Value& value, KZEntityType* parentType, KZErrorList& errors);
    KZComponentSettings* findComponentSettings(int classId) const;
    void applyTo(KZEntity* entity);
    static void createChildEntity(KZEntityType* childDefinition, KZEntity* parent);
    std::string getKey() const;

    // Hot reload: the file is read into a temporary type whose differences are taken over.
    bool reload(const std::string& path);
    void updateFrom(KZEntityType* newType);
    void compareWith(KZEntityType* newType, KZEntityTypeChangeList& changes, bool takeover);
    void onIncludeChanged(KZEntityType* include, const KZEntityTypeChangeList& changes);

    // Bring the merged settings of one component slot, or of one property, up to date after
    // an include changed them.
    void refreshComponentSlot(int classId);
    void refreshProperty(int classId, const std::string& name);

    const std::vector<std::string>& getIncludes() const;
    KZEntityType* getIncludeType(const std::string& name) const;
    const std::vector<int>& getOwnComponentIds() const;
    const std::deque<int>& getComponentOrder() const;
    KZComponentSettings* getMergedSettings(int classId) const;
    KZComponentSettings* getOwnSettings(int classId) const;
    const KZVecSet<KZEntityTypePtr, KZEntityTypeCompare>& getChildren() const;
    KZEntityType* getParentType() const;
    bool hasChildZOrder() const;
    int32_t getChildZOrder() const;
    bool hasChildKey() const;

    // Whether using this type builds an entity of type (itself, an include or a child's include,
    // at any depth).
    bool dependsOn(const KZEntityType* type) const;

    KZEvent<void(KZEntityType*, const KZEntityTypeChangeList&)> eventChanged;

private:
    struct Definition;

    // Reads, parses and interprets the file, logging what fails.
    bool readFile(const std::string& path, KZEntityType* parentType);
    bool readValue(const Json::Value& value, KZErrorList& errors);
    bool readDefinition(const Json::Value& value, KZErrorList& errors);
    bool readObjectDefinition(const Json::Value& value, KZErrorList& errors);
    bool addInclude(const std::string& name, KZErrorList& errors);
    bool readComponentBlock(const std::string& className, const Json::Value& block,
                            KZErrorList& errors);
    bool readZOrder(const Json::Value& value, KZErrorList& errors);
    bool readKey(const Json::Value& value, KZErrorList& errors);
    bool readChildren(const Json::Value& value, KZErrorList& errors);
    bool merge(KZErrorList& errors);
    int nestingDepth() const;
    // The loaded type a reload's temporary definition (or a child of it) stands for; null
    // outside a reload.
    const KZEntityType* reloadTarget() const;
    static int interfaceOf(int classId);
    // The merged slot of an interface (an entity holds one component per interface): its key
    // in the merged settings (0 when there is none) and its settings.
    int slotKey(int interfaceId) const;
    KZComponentSettings* slotSettings(int interfaceId) const;
    KZComponentSettings* ownSettingsOf(int interfaceId) const;
    // The slot's settings merged anew from the own block and the includes; false on a conflict.
    bool mergeSlot(int interfaceId, KZComponentSettingsPtr& result);
    void removeMergedSlot(int key, KZEntityTypeChangeList& changes);
    void compareChildren(KZEntityType* newType, KZEntityTypeChangeList& changes, bool takeover);
    void dependsOnWalk(const KZEntityType* type, std::set<const KZEntityType*>& seen,
                       bool& found) const;

    std::unique_ptr<Definition> d;
    // Child definitions dropped by reloads; their detached entities may still point at them.
    std::vector<KZEntityTypePtr> m_retiredChildren;
    KZEntityType* m_reloadTarget = nullptr;
};

// Parses a JSON text; false with the reader's formatted messages.
bool parseEntityTypeJson(const std::string& text, Json::Value& out, std::string& messages);
