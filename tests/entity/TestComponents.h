// Component classes for the entity tests: COAlpha is its own interface; COAnim and COText
// share the interface CORender, so an entity carries at most one of them.
#pragma once

#include "entity/KZComponent.h"

class COAlpha : public KZComponent {
    KZ_REFLECTED_OBJECT(COAlpha)
    explicit COAlpha(KZEntity* owner) : KZComponent(owner) {}
};

class CORender : public KZComponent {
    KZ_REFLECTED_OBJECT(CORender)
    explicit CORender(KZEntity* owner) : KZComponent(owner) {}
};

class COAnim : public CORender {
    KZ_REFLECTED_OBJECT(COAnim)
    explicit COAnim(KZEntity* owner) : CORender(owner) {}
};

class COText : public CORender {
    KZ_REFLECTED_OBJECT(COText)
    explicit COText(KZEntity* owner) : CORender(owner) {}
};

inline void COAlpha::registerClass() {
    declareComponentClass<COAlpha, KZComponent>("COAlpha");
}
inline void CORender::registerClass() {
    declareComponentClass<CORender, KZComponent>("CORender");
}
inline void COAnim::registerClass() {
    declareComponentClass<COAnim, CORender>("COAnim");
}
inline void COText::registerClass() {
    declareComponentClass<COText, CORender>("COText");
}

// Classes are found by name only once registered, as start-up registration does for real ones.
inline void registerTestComponents() {
    COAlpha::classType();
    CORender::classType();
    COAnim::classType();
    COText::classType();
}
