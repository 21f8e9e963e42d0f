/*
 * Reads entity type definitions from JSON, merges them with the types they include, and builds
 * entities from the result. Reading goes from load through readFile and interpret to the read
 * functions, which fill a fresh Definition, and then to merge, which folds the included component
 * settings into one slot per interface. applyTo turns the merged slots and the children into
 * components and child entities. On a reload the file is read into a second type, compareWith
 * lists the differences and takes them over, and eventChanged passes them on. Types that include
 * the changed one are connected to that event and bring their own slots up to date.
 */
#include "entity/KZEntityType.h"

#include "core/KZLog.h"
#include "entity/KZComponent.h"
#include "entity/KZEntity.h"
#include "entity/KZEntitySystem.h"
#include "entity/KZEntityTypeMgr.h"
#include "files/KZFileSystem.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <sstream>

// Holds what one reading of a definition produces, so interpret can start over by replacing the
// whole object. The own members record what this type's JSON says itself. The merged members add
// what comes from includes and are what applyTo uses.
struct KZEntityType::Definition {
    std::vector<std::string> includes;
    // Raw pointers: dropping an entry here releases nothing.
    std::map<std::string, KZEntityType*> includeTypes;
    std::map<std::string, KZEventConnectionRef> includeConnections;
    // Lists each class id once, in the order the blocks were first read.
    std::vector<int> ownComponentIds;
    std::map<int, KZComponentSettingsPtr> ownSettings;
    // The order in which applyTo visits components. It holds the same ids as the keys of
    // mergedSettings, so whoever adds or removes a slot must change both. It is a deque because
    // merge puts included components in front of own ones.
    std::deque<int> componentOrder;
    std::map<int, KZComponentSettingsPtr> mergedSettings;
    KZVecSet<KZEntityTypePtr, KZEntityTypeCompare> children;
    // Set only for a type that is written as a child of another one. A raw pointer, so it has to
    // be redirected when a child moves to another parent type.
    KZEntityType* parentType = nullptr;
    // Tells a given value apart from the default: without a zorder the child is appended, while an
    // explicit zorder of 0 goes through addChild.
    bool hasChildZOrder = false;
    int32_t childZOrder = 0;
    bool hasChildKey = false;
    std::string childKey;

    // The included types can outlive this definition, and their connections call back into the
    // type that owned it. Without the disconnect, a type that was read again or destroyed would
    // still be notified.
    ~Definition() {
        for (auto& entry : includeConnections) {
            entry.second->disconnect();
        }
    }
};

namespace {
// Far more children than any screen has; a longer list is damage, and each child is an entity
// made, updated and drawn every frame.
constexpr Json::ArrayIndex kMaxChildren = 1000;

// The file being read, for the lines that do not fail it.
thread_local const std::string* t_readingPath = nullptr;

// Sets the path for the duration of one readFile and puts the previous one back afterwards.
// Reading nests: if file A includes B and B is read on the way, the path goes from A to B and back
// to A. Only a pointer is kept, so the string must outlive this object.
struct EntityTypeReadingPath {
    explicit EntityTypeReadingPath(const std::string& path) : outer(t_readingPath) {
        t_readingPath = &path;
    }
    ~EntityTypeReadingPath() { t_readingPath = outer; }
    const std::string* outer;
};

// Members that readObjectDefinition handles by itself and must not look up as component names.
bool isReservedMember(const std::string& name) {
    return name == "includes" || name == "zorder" || name == "key" || name == "children";
}

// Two settings of different specialized classes of one interface cannot share a slot.
bool specializationsConflict(const KZComponentSettings& a, const KZComponentSettings& b) {
    return a.getInterfaceId() == b.getInterfaceId() && a.getClassId() != b.getClassId() &&
           !a.isInterfaceClass() && !b.isInterfaceClass();
}
} // namespace

// Returns false for malformed text instead of letting the reader's exception out. The reason is
// left in messages, and callers decide whether to log it.
bool parseEntityTypeJson(const std::string& text, Json::Value& out, std::string& messages) {
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Deeply nested input is refused by the reader instead of exhausting the stack.
    builder["stackLimit"] = 256;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool ok = false;
    try {
        ok = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception& error) {
        // The reader throws when the nesting passes its stack limit.
        errors = error.what();
    }
    messages = errors;
    return ok;
}

// The definition exists from the start, so d can be used without a null check even before anything
// is loaded.
KZEntityType::KZEntityType() : d(std::make_unique<Definition>()) {}

// Defined here because unique_ptr needs the complete Definition to delete it, and that type is
// known only in this source file.
KZEntityType::~KZEntityType() = default;

// ---- reading

bool KZEntityType::load(const std::string& path) {
    return readFile(path, nullptr);
}

// Parse errors leave the current definition alone, but interpret replaces it at once, so a failure
// there leaves a partly read definition behind. That is why reload reads into a separate object.
bool KZEntityType::readFile(const std::string& path, KZEntityType* parentType) {
    const EntityTypeReadingPath reading(path);
    const std::string text = KZFileSystem::instance()->readFileText(path);
    Json::Value value;
    std::string messages;
    // A type that fails is loaded again at every use: it is told once until its file changes.
    if (!parseEntityTypeJson(text, value, messages)) {
        if (KZFileSystem::instance()->firstDamageReport(path)) {
            KZLOG_ERROR("Error parsing %s:\n%s", path.c_str(), messages.c_str());
        }
        return false;
    }
    KZErrorList errors;
    if (!interpret(value, parentType, errors)) {
        if (KZFileSystem::instance()->firstDamageReport(path)) {
            KZLOG_ERROR("Error parsing %s:\n%s", path.c_str(), joinErrorMessages(errors).c_str());
        }
        return false;
    }
    return true;
}

// Common entry for a whole file and for a child written inside one. The old definition goes first,
// along with its connections to includes. The parent must be set before anything is read, because
// the depth check and reloadTarget both walk up the parent chain.
bool KZEntityType::interpret(const Json::Value& value, KZEntityType* parentType,
                             KZErrorList& errors) {
    d = std::make_unique<Definition>();
    d->parentType = parentType;
    // The type at the top has depth 0, its child 1 and a grandchild 2. A depth equal to maxNesting
    // is still accepted. The check comes before reading, so it also bounds the recursion through
    // readChildren.
    if (nestingDepth() > maxNesting) {
        appendError(errors, "children nested deeper than %d levels!", maxNesting);
        return false;
    }
    if (!readValue(value, errors)) {
        return false;
    }
    return merge(errors);
}

// An object with a "type" member is a wrapper: the definition is the value of "type", and beside
// it only zorder and key are looked at. They are read after the inner definition and so replace
// its values: {"type": {"zorder": 1}, "zorder": 5} gives 5.
bool KZEntityType::readValue(const Json::Value& value, KZErrorList& errors) {
    if (!value.isObject() || !value.isMember("type")) {
        return readDefinition(value, errors);
    }
    if (!readDefinition(value["type"], errors)) {
        return false;
    }
    if (value.isMember("zorder") && !readZOrder(value["zorder"], errors)) {
        return false;
    }
    return !value.isMember("key") || readKey(value["key"], errors);
}

// A string names another type and is treated as a single include, so a child given as a name
// becomes a nameless type that includes the named one. Null is accepted and gives a type with no
// components.
bool KZEntityType::readDefinition(const Json::Value& value, KZErrorList& errors) {
    if (value.isString()) {
        const std::string name = value.asString();
        if (!KZEntityTypeMgr::instance()->hasResource(name)) {
            appendError(errors, "type %s doesn't exist!", name.c_str());
            return false;
        }
        return addInclude(name, errors);
    }
    if (value.isNull()) {
        return true;
    }
    if (value.isObject()) {
        return readObjectDefinition(value, errors);
    }
    appendError(errors, "typeInfo is not a valid type");
    return false;
}

// Includes have to be read before the component blocks, because readComponentBlock checks each
// block against the included types gathered so far.
bool KZEntityType::readObjectDefinition(const Json::Value& value, KZErrorList& errors) {
    if (value.isMember("includes")) {
        const Json::Value& includes = value["includes"];
        if (includes.isString()) {
            if (!addInclude(includes.asString(), errors)) {
                return false;
            }
        } else if (includes.isArray()) {
            for (Json::ArrayIndex i = 0; i < includes.size(); ++i) {
                if (!includes[i].isString()) {
                    appendError(errors, "includes item %d is not a string!", static_cast<int>(i));
                    return false;
                }
                if (!addInclude(includes[i].asString(), errors)) {
                    return false;
                }
            }
        } else if (!includes.isNull()) {
            appendError(errors, "includes is invalid!");
            return false;
        }
    }
    // JsonCpp lists members in ascending byte order of their names.
    for (const std::string& name : value.getMemberNames()) {
        if (isReservedMember(name)) {
            continue;
        }
        if (!KZEntitySystem::isComponentClassName(name)) {
            // Other members (a comment) are ignored; a block of settings under a name that is
            // no component is left out, so the rest of the type still works, but told: a
            // misspelt name would otherwise lose its component without a word.
            if (!value[name].isObject()) {
                continue;
            }
            KZLOG_ERROR("%s: %s is no component; it is left out",
                        t_readingPath ? t_readingPath->c_str() : "an entity type", name.c_str());
            continue;
        }
        if (!readComponentBlock(name, value[name], errors)) {
            return false;
        }
    }
    if (value.isMember("zorder") && !readZOrder(value["zorder"], errors)) {
        return false;
    }
    if (value.isMember("key") && !readKey(value["key"], errors)) {
        return false;
    }
    return !value.isMember("children") || readChildren(value["children"], errors);
}

// Returns true both when the include was added and when it was skipped as a repeat or as part of a
// loading cycle. It returns false only for errors that should fail the whole type.
bool KZEntityType::addInclude(const std::string& name, KZErrorList& errors) {
    KZEntityTypeMgr* manager = KZEntityTypeMgr::instance();
    if (!manager->hasResource(name)) {
        appendError(errors, "include %s doesn't exist!", name.c_str());
        return false;
    }
    if (d->includeTypes.count(name) != 0) {
        // A second mention adds nothing: the include is already merged at its first place.
        return true;
    }
    if (manager->isLoading(name)) {
        // A type still being read cannot be merged: the include that would close the cycle is
        // left out, so that every type on it keeps the rest of its definition.
        KZLOG_ERROR("Entity type %s: include %s forms a cycle; it is left out",
                    manager->loadingType().c_str(), name.c_str());
        return true;
    }
    // May load the named type first, which runs this same reading code for another file before
    // returning here.
    KZEntityType* include = manager->acquire(name, true);
    if (!include) {
        // Failed to load (a message says why); a null include would be used later.
        appendError(errors, "include %s doesn't exist!", name.c_str());
        return false;
    }
    // A first load meets a cycle as an include that is still loading (the manager refuses it);
    // a reload can close one through types that are already loaded.
    const KZEntityType* target = reloadTarget();
    if (target && include->dependsOn(target)) {
        appendError(errors, "include %s forms a cycle!", name.c_str());
        return false;
    }
    // The list keeps the order of mention, which decides precedence in merge, while the two maps
    // are looked up by name. All three must hold the same names.
    d->includes.push_back(name);
    d->includeTypes[name] = include;
    // From now on a change in the included type reaches onIncludeChanged, which adjusts the merged
    // slots without reading this file again.
    d->includeConnections[name] =
        include->eventChanged.connect(this, &KZEntityType::onIncludeChanged);
    return true;
}

// Stores one block under the class id its settings report and makes this type its owner. Only the
// own lists are touched here; the merged slot is made later by merge.
bool KZEntityType::readComponentBlock(const std::string& className, const Json::Value& block,
                                      KZErrorList& errors) {
    KZComponentSettingsPtr settings(new KZComponentSettings());
    if (!settings->readBlock(className, block, errors)) {
        appendError(errors, "error parsing component %s", className.c_str());
        return false;
    }
    settings->setOwnerType(this);
    const int classId = settings->getClassId();
    if (d->ownSettings.count(classId) == 0) {
        d->ownComponentIds.push_back(classId);
    }
    d->ownSettings[classId] = settings;
    // Compares with the merged settings of each include, so a specialization that an include got
    // from its own includes is found as well.
    for (const std::string& includeName : d->includes) {
        for (const auto& entry : d->includeTypes[includeName]->d->mergedSettings) {
            if (specializationsConflict(*settings, *entry.second)) {
                appendError(errors,
                            "component %s conficts with a specialized component type in "
                            "included type %s",
                            className.c_str(), includeName.c_str());
                return false;
            }
        }
    }
    return true;
}

// Accepts null as 0, booleans as 1 or 0, and numbers that fit 32 bits. Anything else is an error,
// and the stored value is written only after all checks have passed.
bool KZEntityType::readZOrder(const Json::Value& value, KZErrorList& errors) {
    int32_t zOrder = 0;
    if (value.isNull()) {
        zOrder = 0;
    } else if (value.isBool()) {
        zOrder = value.asBool() ? 1 : 0;
    } else if (value.type() == Json::intValue || value.type() == Json::uintValue) {
        // The type is already known to be an integer, so this is a range check: 3000000000 is
        // refused, not wrapped.
        if (!value.isInt()) {
            appendError(errors, "zorder in file is not a number!");
            return false;
        }
        zOrder = value.asInt();
    } else if (value.type() == Json::realValue) {
        const double real = value.asDouble();
        // Written as a negated range test so that a NaN, which fails every comparison, is refused
        // too. The check must come before the cast, which is undefined for values outside the
        // range.
        if (!(real >= -2147483648.0 && real <= 2147483647.0)) {
            appendError(errors, "zorder in file is not a number!");
            return false;
        }
        // Drops the fraction towards zero: 2.9 becomes 2 and -2.9 becomes -2.
        zOrder = static_cast<int32_t>(std::trunc(real));
    } else {
        appendError(errors, "zorder in file is not a number!");
        return false;
    }
    d->hasChildZOrder = true;
    d->childZOrder = zOrder;
    return true;
}

// Booleans are turned into the words true and false. A null still counts as a key that was given,
// so hasChildKey is set for it as well; numbers, arrays and objects are errors.
bool KZEntityType::readKey(const Json::Value& value, KZErrorList& errors) {
    if (value.isString()) {
        d->childKey = value.asString();
    } else if (value.isBool()) {
        d->childKey = value.asBool() ? "true" : "false";
    } else if (value.isNull()) {
        d->childKey.clear();
    } else {
        appendError(errors, "key in file is not a string!");
        return false;
    }
    d->hasChildKey = true;
    return true;
}

// Each child is a full type of its own, with its own includes and merged slots. One bad child
// fails the whole list, whereas a child that would close a cycle is skipped.
bool KZEntityType::readChildren(const Json::Value& value, KZErrorList& errors) {
    if (value.isNull()) {
        return true;
    }
    if (!value.isArray()) {
        appendError(errors, "children is not an array!");
        return false;
    }
    Json::ArrayIndex count = value.size();
    if (count > kMaxChildren) {
        KZLOG_ERROR("%s: a children list of %u entries; only the first %u are made",
                    t_readingPath ? t_readingPath->c_str() : "an entity type", count, kMaxChildren);
        count = kMaxChildren;
    }
    for (Json::ArrayIndex i = 0; i < count; ++i) {
        // A child that is a type still being read (a type listing itself among its children)
        // would be an endless tree: that child is left out.
        const Json::Value& typeName = value[i].isObject() ? value[i]["type"] : value[i];
        KZEntityTypeMgr* manager = KZEntityTypeMgr::instance();
        if (typeName.isString() && manager->isLoading(typeName.asString())) {
            KZLOG_ERROR("Entity type %s: child %d is the type %s, which forms a cycle; it is "
                        "left out",
                        manager->loadingType().c_str(), static_cast<int>(i),
                        typeName.asString().c_str());
            continue;
        }
        KZEntityTypePtr child(new KZEntityType());
        // Passing this as the parent lets the child see its nesting depth and, during a reload,
        // the type being reloaded.
        if (!child->interpret(value[i], this, errors)) {
            appendError(errors, "error parsing child %d", static_cast<int>(i));
            return false;
        }
        d->children.push_back(child);
    }
    return true;
}

// Own blocks go in first, then includes from last to first, so own settings have first claim on a
// slot and later includes come before earlier ones. mergeSlot repeats this order for a single
// interface; the two must stay in step.
bool KZEntityType::merge(KZErrorList& errors) {
    for (int id : d->ownComponentIds) {
        d->componentOrder.push_back(id);
        // Included values are merged into this copy. ownSettings must keep only what this type's
        // own JSON says, because refreshProperty asks it whether a value is overridden here.
        d->mergedSettings[id] = d->ownSettings[id]->copyFor(this);
    }
    for (auto include = d->includes.rbegin(); include != d->includes.rend(); ++include) {
        KZEntityType* includeType = d->includeTypes[*include];
        const std::deque<int>& order = includeType->d->componentOrder;
        // Walking backwards while pushing to the front restores the written order. With includes A
        // (components 1, 2) and B (component 3) and own component 4, the list grows from 4 to 3 4,
        // then 2 3 4, then 1 2 3 4.
        for (auto id = order.rbegin(); id != order.rend(); ++id) {
            KZComponentSettings* included = includeType->d->mergedSettings[*id].get();
            // An entity holds one component per interface, so blocks meet by interface.
            KZComponentSettings* mine = slotSettings(included->getInterfaceId());
            if (!mine) {
                d->componentOrder.push_front(included->getClassId());
                d->mergedSettings[included->getClassId()] = included->copyFor(this);
                continue;
            }
            if (specializationsConflict(*mine, *included)) {
                appendError(errors, "component %s conflicts with component %s in include %s",
                            mine->getClassName().c_str(), included->getClassName().c_str(),
                            include->c_str());
                return false;
            }
            mine->mergeFrom(*included);
        }
    }
    return true;
}

int KZEntityType::nestingDepth() const {
    int depth = 0;
    for (const KZEntityType* type = d->parentType; type; type = type->d->parentType) {
        ++depth;
    }
    return depth;
}

// Only the type at the top of a reading carries the target, so a child being read climbs to it
// first. Outside a reload this is null and addInclude skips its cycle test.
const KZEntityType* KZEntityType::reloadTarget() const {
    const KZEntityType* root = this;
    while (root->d->parentType) {
        root = root->d->parentType;
    }
    return root->m_reloadTarget;
}

// True if the given type can be reached through includes or children at any depth, and also for
// the type itself. If B already includes A and A is reloaded with a new include of B, asking B
// about A gives true and the include is refused.
bool KZEntityType::dependsOn(const KZEntityType* type) const {
    std::set<const KZEntityType*> seen;
    bool found = false;
    dependsOnWalk(type, seen, found);
    return found;
}

void KZEntityType::dependsOnWalk(const KZEntityType* type, std::set<const KZEntityType*>& seen,
                                 bool& found) const {
    // The set of visited types makes each one count once, so shared includes are not walked again
    // and the walk ends even if the graph has a loop.
    if (found || !seen.insert(this).second) {
        return;
    }
    if (this == type) {
        found = true;
        return;
    }
    for (const auto& entry : d->includeTypes) {
        entry.second->dependsOnWalk(type, seen, found);
    }
    for (const KZEntityTypePtr& child : d->children) {
        child->dependsOnWalk(type, seen, found);
    }
}

// ---- queries

KZComponentSettings* KZEntityType::findComponentSettings(int classId) const {
    auto found = d->mergedSettings.find(classId);
    if (found != d->mergedSettings.end()) {
        return found->second.get();
    }
    const int interfaceId = interfaceOf(classId);
    if (interfaceId != classId) {
        found = d->mergedSettings.find(interfaceId);
        return found == d->mergedSettings.end() ? nullptr : found->second.get();
    }
    // Asked for an interface: the slot may hold a specialization of it under its own id.
    return slotSettings(interfaceId);
}

// Converts a class id to the id that identifies its slot, since an entity's components and a
// type's slots are matched by interface and not by class.
int KZEntityType::interfaceOf(int classId) {
    return KZComponentSettings::interfaceIdOf(KZTypeRegistry::instance()->getClassType(classId));
}

// mergedSettings is keyed by class id, so finding the slot of an interface takes a scan. 0 means
// that no slot exists, and callers depend on it never being a real key.
int KZEntityType::slotKey(int interfaceId) const {
    for (const auto& entry : d->mergedSettings) {
        if (entry.second->getInterfaceId() == interfaceId) {
            return entry.first;
        }
    }
    return 0;
}

KZComponentSettings* KZEntityType::slotSettings(int interfaceId) const {
    const int key = slotKey(interfaceId);
    return key == 0 ? nullptr : d->mergedSettings.at(key).get();
}

// Looks only at blocks written in this type itself. Null means that whatever is in the slot comes
// from includes.
KZComponentSettings* KZEntityType::ownSettingsOf(int interfaceId) const {
    for (int id : d->ownComponentIds) {
        KZComponentSettings* settings = d->ownSettings.at(id).get();
        if (settings->getInterfaceId() == interfaceId) {
            return settings;
        }
    }
    return nullptr;
}

std::string KZEntityType::getKey() const {
    return d->hasChildKey ? d->childKey : std::string();
}
const std::vector<std::string>& KZEntityType::getIncludes() const {
    return d->includes;
}
KZEntityType* KZEntityType::getIncludeType(const std::string& name) const {
    auto found = d->includeTypes.find(name);
    return found == d->includeTypes.end() ? nullptr : found->second;
}
const std::vector<int>& KZEntityType::getOwnComponentIds() const {
    return d->ownComponentIds;
}
const std::deque<int>& KZEntityType::getComponentOrder() const {
    return d->componentOrder;
}
// Matches the exact class id only, without the interface fallback of findComponentSettings.
KZComponentSettings* KZEntityType::getMergedSettings(int classId) const {
    auto found = d->mergedSettings.find(classId);
    return found == d->mergedSettings.end() ? nullptr : found->second.get();
}
KZComponentSettings* KZEntityType::getOwnSettings(int classId) const {
    auto found = d->ownSettings.find(classId);
    return found == d->ownSettings.end() ? nullptr : found->second.get();
}
const KZVecSet<KZEntityTypePtr, KZEntityTypeCompare>& KZEntityType::getChildren() const {
    return d->children;
}
KZEntityType* KZEntityType::getParentType() const {
    return d->parentType;
}
bool KZEntityType::hasChildZOrder() const {
    return d->hasChildZOrder;
}
int32_t KZEntityType::getChildZOrder() const {
    return d->childZOrder;
}
bool KZEntityType::hasChildKey() const {
    return d->hasChildKey;
}

// ---- building entities

void KZEntityType::applyTo(KZEntity* entity) {
    // Keeps this definition alive while components' constructors and setters run.
    KZEntityTypePtr self(this);
    // Loops over a copy of the order, since adding components and setting properties runs their
    // code while the loop is going. The settings are held by a counted pointer for the same
    // reason. A component the entity already has is reused and just gets the values.
    for (int id : std::deque<int>(d->componentOrder)) {
        KZComponentSettingsPtr settings = d->mergedSettings[id];
        KZComponent* component = entity->getComponent(settings->getClassId());
        if (!component) {
            component = entity->addComponent(settings->getClassId());
        }
        if (component) {
            component->applyPropertyTable(settings->getPropertyValues());
        }
    }
    // Children from includes are made before the type's own, in include order. The lists are
    // copied because creating a child can run component code.
    for (const std::string& name : std::vector<std::string>(d->includes)) {
        KZEntityType* include = d->includeTypes[name];
        for (const KZEntityTypePtr& child :
             std::vector<KZEntityTypePtr>(include->d->children.elements())) {
            createChildEntity(child.get(), entity);
        }
    }
    for (const KZEntityTypePtr& child : std::vector<KZEntityTypePtr>(d->children.elements())) {
        createChildEntity(child.get(), entity);
    }
}

// The definition is attached before the child joins its parent, and the key is set last, when the
// parent already holds the child.
void KZEntityType::createChildEntity(KZEntityType* childDefinition, KZEntity* parent) {
    KZEntityPtr child = KZEntitySystem::instance()->createEntity("");
    child->attachEntityType(childDefinition);
    if (childDefinition->d->hasChildZOrder) {
        parent->addChild(child, childDefinition->d->childZOrder);
    } else {
        parent->appendChild(child);
    }
    if (childDefinition->d->hasChildKey) {
        parent->setKeyToChild(childDefinition->d->childKey, child.get());
    }
}

// ---- hot reload

bool KZEntityType::reload(const std::string& path) {
    // Reading into a new object means a broken file returns false with the current definition
    // untouched. The target set on the new object lets addInclude detect includes that lead back
    // to this type.
    KZEntityTypePtr fresh(new KZEntityType());
    fresh->m_reloadTarget = this;
    if (!fresh->readFile(path, d->parentType)) {
        return false;
    }
    updateFrom(fresh.get());
    return true;
}

// The new definition is taken over before the event is raised, so listeners that look at this type
// already see its new state. The counted pointer keeps the type alive if a listener drops the last
// other reference.
void KZEntityType::updateFrom(KZEntityType* newType) {
    KZEntityTypePtr self(this);
    KZEntityTypeChangeList changes;
    compareWith(newType, changes, true);
    eventChanged.raise(this, changes);
}

// Works in two modes. With takeover it moves the new definition into this type and collects the
// changes to announce. Without it, this type stays as it is and the list just measures how
// different the two are, which compareChildren uses to pair up children.
void KZEntityType::compareWith(KZEntityType* newType, KZEntityTypeChangeList& changes,
                               bool takeover) {
    Definition& mine = *d;
    Definition& theirs = *newType->d;

    // Names still in this list after the loop are includes that were dropped. Going from A, B to
    // B, C, the name B is crossed off, C gets connected and A remains to be disconnected. Without
    // takeover, each added or dropped name counts as one difference.
    std::vector<std::string> remaining = mine.includes;
    for (const std::string& name : theirs.includes) {
        auto found = std::find(remaining.begin(), remaining.end(), name);
        if (found != remaining.end()) {
            remaining.erase(found);
        } else if (takeover) {
            KZEntityType* include = theirs.includeTypes[name];
            mine.includeTypes[name] = include;
            mine.includeConnections[name] =
                include->eventChanged.connect(this, &KZEntityType::onIncludeChanged);
        } else {
            changes.emplace_back(new KZETOther());
        }
    }
    for (const std::string& name : remaining) {
        if (takeover) {
            mine.includeConnections[name]->disconnect();
            mine.includeConnections.erase(name);
            mine.includeTypes.erase(name);
        } else {
            changes.emplace_back(new KZETOther());
        }
    }
    if (takeover) {
        mine.includes = theirs.includes;
    }

    // Slots meet by interface. Slots that are gone come first: a class of the same interface
    // added below then finds the interface free on live entities.
    for (int id : mine.componentOrder) {
        KZComponentSettings* old = mine.mergedSettings[id].get();
        if (!newType->slotSettings(old->getInterfaceId())) {
            changes.emplace_back(new KZETComponentRemoved(old));
        }
    }
    for (int id : theirs.componentOrder) {
        KZComponentSettings* settings = theirs.mergedSettings[id].get();
        KZComponentSettings* old = slotSettings(settings->getInterfaceId());
        if (!old) {
            changes.emplace_back(new KZETComponentAdded(settings));
        } else if (old->getClassId() == settings->getClassId()) {
            settings->diff(*old, changes);
        } else {
            // The slot now holds another class of the same interface: replace the component.
            changes.emplace_back(new KZETComponentRemoved(old));
            changes.emplace_back(new KZETComponentAdded(settings));
        }
    }
    if (takeover) {
        // Must come after the slot comparison above, which needs the old settings to compare
        // against.
        mine.ownComponentIds = theirs.ownComponentIds;
        mine.ownSettings = theirs.ownSettings;
        mine.componentOrder = theirs.componentOrder;
        mine.mergedSettings = theirs.mergedSettings;
        // The settings objects are now shared with the new type, which is still recorded as their
        // owner and is only temporary, so they are handed to this type.
        for (auto& entry : mine.ownSettings) {
            entry.second->setOwnerType(this);
        }
        for (auto& entry : mine.mergedSettings) {
            entry.second->setOwnerType(this);
        }
    }

    compareChildren(newType, changes, takeover);
}

// Pairs new children with old ones so that an edited child is updated in place and not removed and
// made again. Identical pairs are settled first, then the closest remaining ones; whatever is left
// over was removed or added.
void KZEntityType::compareChildren(KZEntityType* newType, KZEntityTypeChangeList& changes,
                                   bool takeover) {
    const std::vector<KZEntityTypePtr> oldChildren = d->children.elements();
    const std::vector<KZEntityTypePtr> newChildren = newType->d->children.elements();
    std::vector<bool> oldMatched(oldChildren.size(), false);
    std::vector<bool> newMatched(newChildren.size(), false);
    std::vector<boost::intrusive_ptr<KZChildTypeComparison>> candidates;

    for (size_t n = 0; n < newChildren.size(); ++n) {
        std::vector<boost::intrusive_ptr<KZChildTypeComparison>> comparisons;
        for (size_t o = 0; o < oldChildren.size() && !newMatched[n]; ++o) {
            if (oldMatched[o]) {
                continue;
            }
            boost::intrusive_ptr<KZChildTypeComparison> comparison(
                new KZChildTypeComparison(newChildren[n].get(), oldChildren[o].get()));
            oldChildren[o]->compareWith(newChildren[n].get(), comparison->changes, false);
            // No differences, so the pair is settled and the old child object simply stays. The
            // inner loop then stops, and its other comparisons for this new child are thrown away.
            if (comparison->changes.empty()) {
                oldMatched[o] = true;
                newMatched[n] = true;
            } else {
                comparisons.push_back(comparison);
            }
        }
        if (!newMatched[n]) {
            candidates.insert(candidates.end(), comparisons.begin(), comparisons.end());
        }
    }

    // Fewest changes first, with ties left in list order. Suppose new child 0 differs from old 0
    // and 1 by 3 and 1 changes, and new child 1 by 2 and 4. Then new 0 takes old 1 at cost 1, and
    // new 1 takes old 0 at cost 2.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
        return a->changes.size() < b->changes.size();
    });
    auto indexOf = [](const std::vector<KZEntityTypePtr>& list, KZEntityType* type) {
        return static_cast<size_t>(
            std::find_if(list.begin(), list.end(),
                         [type](const KZEntityTypePtr& entry) { return entry.get() == type; }) -
            list.begin());
    };
    for (const auto& candidate : candidates) {
        if (std::find(newMatched.begin(), newMatched.end(), false) == newMatched.end() ||
            std::find(oldMatched.begin(), oldMatched.end(), false) == oldMatched.end()) {
            break;
        }
        const size_t n = indexOf(newChildren, candidate->newChild.get());
        const size_t o = indexOf(oldChildren, candidate->oldChild.get());
        // One side was already taken, either by a cheaper pair or by an identical match found
        // after this candidate was recorded.
        if (newMatched[n] || oldMatched[o]) {
            continue;
        }
        if (takeover) {
            // The old child runs the comparison again with takeover and raises its own event, so
            // its changes do not go into the parent's list.
            candidate->oldChild->updateFrom(candidate->newChild.get());
        } else {
            changes.insert(changes.end(), candidate->changes.begin(), candidate->changes.end());
        }
        newMatched[n] = true;
        oldMatched[o] = true;
    }

    for (size_t o = 0; o < oldChildren.size(); ++o) {
        if (oldMatched[o]) {
            continue;
        }
        if (takeover) {
            // The removed child is kept in m_retiredChildren, so it still exists after leaving the
            // children list, and its own listeners are told of the removal. Looping over the
            // copied oldChildren keeps the indexes valid while d->children shrinks.
            KZEntityTypePtr retired = oldChildren[o];
            d->children.KZVector<KZEntityTypePtr>::remove(retired);
            m_retiredChildren.push_back(retired);
            KZEntityTypeChangeList removal{KZEntityTypeChangePtr(new KZETRemoved())};
            retired->eventChanged.raise(retired.get(), removal);
        } else {
            changes.emplace_back(new KZETOther());
        }
    }
    for (size_t n = 0; n < newChildren.size(); ++n) {
        if (newMatched[n]) {
            continue;
        }
        changes.emplace_back(new KZETChildAdded(newChildren[n].get()));
        if (takeover) {
            // The child still points at the temporary type it was read under. Left that way, its
            // parent pointer would dangle once that type is gone.
            newChildren[n]->d->parentType = this;
            d->children.push_back(newChildren[n]);
        }
    }
}

// Each change knows how to apply itself to an including type. The counted pointer keeps this type
// alive until the whole list has been worked through.
void KZEntityType::onIncludeChanged(KZEntityType*, const KZEntityTypeChangeList& changes) {
    KZEntityTypePtr self(this);
    for (const KZEntityTypeChangePtr& change : changes) {
        change->applyToType(this);
    }
}

// Removes the slot from the map and from the order together. A key without a slot, including the 0
// that slotKey returns for none, does nothing.
void KZEntityType::removeMergedSlot(int key, KZEntityTypeChangeList& changes) {
    auto found = d->mergedSettings.find(key);
    if (found == d->mergedSettings.end()) {
        return;
    }
    // Recorded before the erase, while the settings are still there to be passed on.
    changes.emplace_back(new KZETComponentRemoved(found->second.get()));
    d->mergedSettings.erase(found);
    d->componentOrder.erase(std::remove(d->componentOrder.begin(), d->componentOrder.end(), key),
                            d->componentOrder.end());
}

// Rebuilds one slot from scratch in the same order as merge: the own block, then includes from
// last to first. True with an empty result means nobody defines the interface any more. False
// means two specializations clash, and the result is then incomplete and must not be used.
bool KZEntityType::mergeSlot(int interfaceId, KZComponentSettingsPtr& result) {
    result.reset();
    if (KZComponentSettings* own = ownSettingsOf(interfaceId)) {
        result = own->copyFor(this);
    }
    for (auto name = d->includes.rbegin(); name != d->includes.rend(); ++name) {
        KZComponentSettings* included = d->includeTypes.at(*name)->slotSettings(interfaceId);
        if (!included) {
            continue;
        }
        if (!result) {
            result = included->copyFor(this);
        } else if (specializationsConflict(*result, *included)) {
            KZLOG_ERROR("component %s conflicts with component %s in include %s",
                        result->getClassName().c_str(), included->getClassName().c_str(),
                        name->c_str());
            return false;
        } else {
            result->mergeFrom(*included);
        }
    }
    return true;
}

// Rebuilds one slot after an included component came or went, then announces the effect. A
// conflict returns before anything is changed, so the old slot stays in place.
void KZEntityType::refreshComponentSlot(int classId) {
    KZEntityTypePtr self(this);
    const int interfaceId = interfaceOf(classId);
    KZComponentSettingsPtr result;
    if (!mergeSlot(interfaceId, result)) {
        return;
    }
    KZEntityTypeChangeList changes;
    // Without an own block the slot is rebuilt from the includes alone: live entities drop the
    // component and get one made from the remaining settings, as a fresh load would give them.
    if (!ownSettingsOf(interfaceId)) {
        removeMergedSlot(slotKey(interfaceId), changes);
    }
    // Looked up again because the removal above may have emptied the slot. In that case a
    // remaining result is added as new, and the list holds a removal followed by an addition.
    const int key = slotKey(interfaceId);
    if (!result) {
        removeMergedSlot(key, changes);
    } else if (key == 0) {
        // The rebuilt component goes to the end of the order, whatever place the slot had before.
        d->componentOrder.push_back(result->getClassId());
        d->mergedSettings[result->getClassId()] = result;
        changes.emplace_back(new KZETComponentAdded(result.get()));
    } else {
        KZComponentSettingsPtr held = d->mergedSettings[key];
        if (held->getClassId() == result->getClassId()) {
            result->diff(*held, changes);
        } else {
            // The slot now holds another class of the interface: replace the component.
            changes.emplace_back(new KZETComponentRemoved(held.get()));
            changes.emplace_back(new KZETComponentAdded(result.get()));
        }
        d->mergedSettings[key] = result;
    }
    // Raising the event carries the change on to types that include this one. With nothing changed
    // the chain stops here.
    if (!changes.empty()) {
        eventChanged.raise(this, changes);
    }
}

// Follows a change of one property in an included type without rebuilding the slot. The value is
// looked up again across all includes, since the include that changed need not be the one that
// decides it.
void KZEntityType::refreshProperty(int classId, const std::string& name) {
    KZEntityTypePtr self(this);
    const int interfaceId = interfaceOf(classId);
    KZComponentSettings* own = ownSettingsOf(interfaceId);
    // An own value takes precedence over any include, so the merged value cannot have changed.
    if (own && own->hasSettingValue(name)) {
        return;
    }
    KZComponentSettingsPtr settings = slotSettings(interfaceId);
    if (!settings) {
        KZLOG_ERROR("change in prop in include where we don't have a compatible mergedComponent!");
        return;
    }
    KZValueHolderPtr value;
    // The last include that sets the property wins. With includes A and B both setting it, B's
    // value is used, and a change in A has no effect; if B stops setting it, A's value takes over.
    for (auto include = d->includes.rbegin(); include != d->includes.rend(); ++include) {
        KZComponentSettings* included = d->includeTypes[*include]->slotSettings(interfaceId);
        if (included && included->hasSettingValue(name)) {
            value = included->getSettingValue(name);
            break;
        }
    }
    // A value found in an include replaces the merged one. If no include sets the property any
    // more, the merged value came from the one that dropped it and is cleared.
    if (value) {
        settings->setIncludedValue(name, value);
    } else if (settings->hasSettingValue(name)) {
        settings->clearValue(name);
    } else {
        KZLOG_ERROR("prop changed on nonexisting value in include!");
    }
}
