// The sprite-sheet resources of the asset tree ("kad" files, PNG and JPEG pictures) by name; a
// name nobody has still gets a resource, the red placeholder.
#pragma once

#include "core/KZSingleton.h"
#include "entity/KZResourceManager.h"
#include "scene/KZAnimData.h"

#include <string>
#include <vector>

class KZAnimDataMgr : public KZSingleton<KZAnimDataMgr, KZSingletonAutoDestroy>,
                      public KZResourceManager<KZAnimData*> {
public:
    void getExtensions(std::vector<std::string>& out) override;

    // Whether a resource of the formatted name is known, loaded or not.
    bool hasf(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    // Whether the resource of that name is being (re)loaded further up the current call chain.
    bool isLoading(const std::string& name) const;

protected:
    KZAnimData* loadResource(const std::string& name) override;
    void freeResource(KZAnimData* data) override;
    void reloadResource(KZAnimData* data, const std::string& path) override;

private:
    friend class KZSingleton<KZAnimDataMgr, KZSingletonAutoDestroy>;
    KZAnimDataMgr();
    ~KZAnimDataMgr() override;

    std::vector<std::string> m_loading;
};

// Holds the sprite sheets let go of while it lives until it ends (see openHold).
class KZAnimDataHold {
public:
    KZAnimDataHold() { KZAnimDataMgr::instance()->openHold(); }
    ~KZAnimDataHold() {
        if (KZAnimDataMgr* manager = KZAnimDataMgr::existingInstance()) {
            manager->closeHold();
        }
    }
    KZAnimDataHold(const KZAnimDataHold&) = delete;
    KZAnimDataHold& operator=(const KZAnimDataHold&) = delete;
};
