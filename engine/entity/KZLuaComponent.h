// Script components: only their table and the entity's map of them exist, for the reflected
// interface of entities; nothing creates them.
#pragma once

class KZLuaTable {};

class KZLuaComponent {
public:
    const KZLuaTable& table() const { return m_table; }

private:
    KZLuaTable m_table;
};
