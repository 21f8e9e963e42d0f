// Loadable assets by name: a manager scans the asset tree for its file extensions, names each
// resource after its file's base name, loads on first acquire, counts users, frees with the last
// release unless ever acquired as permanent, and reloads in place when one of its files changes.
#pragma once

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "files/KZFileChangeListener.h"
#include "files/KZFileSystem.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// The untyped side of every manager; the file system passes asset changes through its
// listener side.
class KZResourceManagerBase : public KZFileChangeListener {
public:
    virtual void release(const std::string& name) = 0;
    // Base names of the manager's files under folder, each once, in the order first met.
    virtual void getResourceNames(std::vector<std::string>& out, const std::string& folder) = 0;
    virtual void releaseAll() = 0;
};

template <class T> struct KZResourceEntry {
    std::string name;
    std::string path; // the active path; "" for a name without a file
    int32_t refCount = 0;
    bool permanent = false;
    std::vector<std::string> paths;
    T* resource = nullptr;
};

template <class P> class KZResourceManager;

template <class T> class KZResourceManager<T*> : public KZResourceManagerBase {
public:
    using Entry = KZResourceEntry<T>;

    static constexpr const char* assetsFolder = "/assets/";

    ~KZResourceManager() override = default;

    T* acquire(const std::string& name, bool permanent) {
        Entry* entry = findEntry(name);
        if (!entry) {
            KZLOG_ERROR("Trying to acquire non-existant resource %s", name.c_str());
            entry = addEntry(name, "");
        }
        if (!entry->resource) {
            entry->resource = loadResource(name);
        }
        if (permanent) {
            entry->permanent = true;
        } else {
            ++entry->refCount;
        }
        return entry->resource;
    }

    void release(const std::string& name) override {
        Entry* entry = findEntry(name);
        if (!entry) {
            KZLOG_ERROR("Trying to release a non-existant resource: %s", name.c_str());
            return;
        }
        releaseEntry(*entry);
    }

    // As release, but a name without an entry is only a debug line.
    void releaseResource(const std::string& name) {
        Entry* entry = findEntry(name);
        if (!entry) {
            KZLOG_DEBUG("release non-existant resource: %s", name.c_str());
            return;
        }
        releaseEntry(*entry);
    }

    void getResourceNames(std::vector<std::string>& out, const std::string& folder) override {
        std::vector<std::string> extensionList;
        getExtensions(extensionList);
        std::vector<std::string> appended;
        for (const std::string& extension : extensionList) {
            std::vector<std::string> files;
            KZFileSystem::instance()->listRecursive(files, folder, extension);
            for (const std::string& file : files) {
                const std::string name = getFileBaseName(file);
                if (std::find(appended.begin(), appended.end(), name) == appended.end()) {
                    appended.push_back(name);
                    out.push_back(name);
                }
            }
        }
    }

    void onFileChanged(const std::string& path, bool deleted) override {
        const std::string name = getFileBaseName(path);
        Entry* entry = findEntry(name);
        if (deleted) {
            if (!entry) {
                return;
            }
            auto found = std::find(entry->paths.begin(), entry->paths.end(), path);
            if (found != entry->paths.end()) {
                entry->paths.erase(found);
            }
            if (entry->path == path) {
                entry->path = bestPath(entry->paths);
            }
        } else {
            if (!entry) {
                addEntry(name, path);
                return;
            }
            if (std::find(entry->paths.begin(), entry->paths.end(), path) == entry->paths.end()) {
                entry->paths.push_back(path);
            }
            entry->path = bestPath(entry->paths);
        }
        if (entry->resource) {
            reloadResource(entry->resource, entry->path);
        }
    }

    void releaseAll() override {
        m_heldNames.clear();
        for (auto& item : m_entries) {
            freeResource(item.second->resource);
        }
        m_entries.clear();
    }

    // While a hold is open, a resource whose last user lets go stays loaded until the last
    // hold closes: a screen built from parts made and dropped in one go loads each file once.
    void openHold() { ++m_holds; }
    void closeHold() {
        if (m_holds == 0 || --m_holds > 0) {
            return;
        }
        std::vector<std::string> names;
        names.swap(m_heldNames);
        for (const std::string& name : names) {
            if (Entry* entry = findEntry(name)) {
                freeIfUnused(*entry);
            }
        }
    }

    void scanAssets() {
        m_extensions.clear();
        m_extensionPriority.clear();
        getExtensions(m_extensions);
        for (size_t i = 0; i < m_extensions.size(); ++i) {
            const std::string extension = toLowerCase(m_extensions[i]);
            m_extensionPriority.emplace(extension, static_cast<int32_t>(i));
            std::vector<std::string> files;
            KZFileSystem::instance()->listRecursive(files, assetsFolder, m_extensions[i]);
            for (const std::string& file : files) {
                addScannedFile(file);
            }
        }
        KZFileSystem::instance()->registerResourceManager(this);
    }

    std::string getResourcePath(const std::string& name) const {
        const Entry* entry = findEntry(name);
        if (!entry) {
            KZLOG_ERROR("Resource not found: [%s]", name.c_str());
            return "N/A";
        }
        return entry->path;
    }

    bool hasResource(const std::string& name) const { return findEntry(name) != nullptr; }

    // The manager's teardown: unused resources first, repeatedly, since freeing one may
    // release others; then whatever is still held, reported.
    void destroyResources() {
        m_heldNames.clear();
        bool freedSome = true;
        while (freedSome) {
            freedSome = false;
            for (auto it = m_entries.begin(); it != m_entries.end();) {
                if (it->second->refCount >= 1) {
                    ++it;
                    continue;
                }
                std::unique_ptr<Entry> entry = std::move(it->second);
                it = m_entries.erase(it);
                if (entry->resource) {
                    freedSome = true;
                    freeResource(entry->resource);
                }
            }
        }
        while (!m_entries.empty()) {
            auto it = m_entries.begin();
            std::unique_ptr<Entry> entry = std::move(it->second);
            m_entries.erase(it);
            if (entry->refCount > 0) {
                KZLOG_ERROR("Remaining %d refCounts for resource %s", entry->refCount,
                            entry->name.c_str());
            }
            freeResource(entry->resource);
        }
    }

    // Read-only view of one entry, for callers that inspect counts and paths.
    const Entry* getEntry(const std::string& name) const { return findEntry(name); }

protected:
    KZResourceManager() = default;

    virtual T* loadResource(const std::string& name) = 0;
    // Also called with null, and must then do nothing.
    virtual void freeResource(T* resource) = 0;
    // path is "" when the last file of the resource was deleted.
    virtual void reloadResource(T* resource, const std::string& path) = 0;

private:
    Entry* findEntry(const std::string& name) const {
        auto found = m_entries.find(name);
        return found == m_entries.end() ? nullptr : found->second.get();
    }

    Entry* addEntry(const std::string& name, const std::string& path) {
        auto entry = std::make_unique<Entry>();
        entry->name = name;
        entry->path = path;
        if (!path.empty()) {
            entry->paths.push_back(path);
        }
        Entry* raw = entry.get();
        m_entries[name] = std::move(entry);
        return raw;
    }

    void addScannedFile(const std::string& path) {
        const std::string name = getFileBaseName(path);
        Entry* entry = findEntry(name);
        if (!entry) {
            addEntry(name, path);
            return;
        }
        if (lowerExtension(path) == lowerExtension(entry->path)) {
            KZLOG_ERROR("Duplicate resource found: [%s] and [%s]", entry->path.c_str(),
                        path.c_str());
        }
        entry->paths.push_back(path);
    }

    void releaseEntry(Entry& entry) {
        if (entry.refCount == 0) {
            KZLOG_ERROR("Trying to release resource that wasn't acquired (refCount is 0)");
            return;
        }
        --entry.refCount;
        if (m_holds > 0 && entry.refCount == 0) {
            m_heldNames.push_back(entry.name);
        } else {
            freeIfUnused(entry);
        }
    }

    // A name let go of twice under one hold is freed by the first.
    void freeIfUnused(Entry& entry) {
        if (entry.refCount == 0 && !entry.permanent && entry.resource) {
            T* resource = entry.resource;
            entry.resource = nullptr;
            freeResource(resource);
        }
    }

    static std::string lowerExtension(const std::string& path) {
        return toLowerCase(getFileExtension(path));
    }

    // Extensions are ranked in lower case, so "A.PNG" ranks as "png"; a path whose extension
    // the manager does not know ranks last.
    int32_t priorityOf(const std::string& path) const {
        auto found = m_extensionPriority.find(lowerExtension(path));
        return found == m_extensionPriority.end() ? INT32_MAX : found->second;
    }

    // The most preferred extension wins; among equals the earliest path.
    std::string bestPath(const std::vector<std::string>& paths) const {
        std::string best;
        int32_t bestPriority = INT32_MAX;
        bool found = false;
        for (const std::string& path : paths) {
            const int32_t priority = priorityOf(path);
            if (!found || priority < bestPriority) {
                best = path;
                bestPriority = priority;
                found = true;
            }
        }
        return best;
    }

    std::map<std::string, std::unique_ptr<Entry>> m_entries;
    std::vector<std::string> m_extensions;
    std::map<std::string, int32_t> m_extensionPriority;
    int32_t m_holds = 0;
    std::vector<std::string> m_heldNames;
};
