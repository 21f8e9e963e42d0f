// Script components: only their table and the entity's map of them exist, for the reflected
// interface of entities; nothing creates them.
#pragma once

#include "core/KZClass.h"

class KZLuaTable {
    KZ_REFLECTED_CLASS(KZLuaTable)
};

class KZLuaComponent {
    KZ_REFLECTED_CLASS(KZLuaComponent)

    const KZLuaTable& table() const { return m_table; }

private:
    KZLuaTable m_table;
};
