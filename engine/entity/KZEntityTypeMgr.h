// The entity types of the asset tree ("kze" files), loaded by name on first use and re-read in
// place when their files change.
#pragma once

#include "core/KZSingleton.h"
#include "entity/KZEntityType.h"
#include "entity/KZResourceManager.h"

#include <string>
#include <vector>

class KZEntityTypeMgr : public KZSingleton<KZEntityTypeMgr, KZSingletonAutoDestroy>,
                        public KZResourceManager<KZEntityType*> {
public:
    void getExtensions(std::vector<std::string>& out) override;

    // Whether the type of that name is being read: including it would close a cycle.
    bool isLoading(const std::string& name) const;
    // The type whose file is being read, innermost first; "" outside a load.
    std::string loadingType() const;

protected:
    KZEntityType* loadResource(const std::string& name) override;
    void freeResource(KZEntityType* type) override;
    void reloadResource(KZEntityType* type, const std::string& path) override;

private:
    friend class KZSingleton<KZEntityTypeMgr, KZSingletonAutoDestroy>;
    KZEntityTypeMgr();
    ~KZEntityTypeMgr() override;

    // Names being loaded, innermost last: an include of one of them is a cycle.
    std::vector<std::string> m_loading;
};
