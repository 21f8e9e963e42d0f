// The place of an entity in the 2D scene: position, size, rotation, uniform scaling and two
// anchors, with the conversions of points between the screen, the parent's space and its own.
// Transforms are cached behind dirty flags; setters only store and flag.
#pragma once

#include "core/KZMath.h"
#include "core/KZValueTypes.h"
#include "entity/KZComponent.h"
#include "platform/PLGraphics.h"

#include <cstdint>

// Anchors of a box, clockwise from the top-left corner, the centre last.
enum CO2DPosType : int32_t {
    CO2D_TOPLEFT = 0,
    CO2D_TOPCENTER = 1,
    CO2D_TOPRIGHT = 2,
    CO2D_MIDDLERIGHT = 3,
    CO2D_BOTTOMRIGHT = 4,
    CO2D_BOTTOMCENTER = 5,
    CO2D_BOTTOMLEFT = 6,
    CO2D_MIDDLELEFT = 7,
    CO2D_CENTER = 8,
};

class CO2DNode : public KZComponent {
    KZ_REFLECTED_OBJECT(CO2DNode)

    explicit CO2DNode(KZEntity* owner);
    void leavingOwner() override;

    // Setters
    void setPos(float x, float y);
    void setPosVec(const KZ2DVec& pos) { setPos(pos.x, pos.y); }
    void setPosX(float x);
    void setPosY(float y);
    void setRefPos(const KZ2DVec& refPos);
    void setWidth(float width);
    void setHeight(float height);
    void setRotation(float degrees);
    void setScaling(float scaling);
    void setPosType(CO2DPosType type);
    void setRefPosType(CO2DPosType type);
    void anchorCenter();

    // Getters
    const KZ2DVec& getPos() const { return m_pos; }
    const KZ2DVec& getRefPos() const { return m_refPos; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }
    float getRotation() const { return m_rotation; }
    float getScaling() const { return m_scaling; }
    CO2DPosType getPosType() const { return m_posType; }
    CO2DPosType getRefPosType() const { return m_refPosType; }

    // Cache maintenance; callers read pivot right after updateRefPoint.
    void updateRefPoint();
    void updateLocalTransform();
    void updateTransform();
    KZ2DVec getAnchorOffset() const;

    // The parent-relative transform brought up to date.
    const PLTransform2D& getTransform();

    // Conversions of points between spaces.
    KZ2DVec parentToLocal(const KZ2DVec& point);
    KZ2DVec parentToScreen(const KZ2DVec& point) const;
    KZ2DVec screenToParent(const KZ2DVec& point) const;
    KZ2DVec screenToLocal(const KZ2DVec& point);
    KZ2DVec localToScreen(const KZ2DVec& point);
    KZ2DVec nodeToLocal(CO2DNode* other, const KZ2DVec& point);
    bool containsLocalPoint(float x, float y) const;

    // Placing the pivot on points of the parent's space or the screen.
    KZ2DVec getGlobalPos();
    float getPosXIn(CO2DNode* other);
    float getPosYIn(CO2DNode* other);
    void setPosInParent(const KZ2DVec& point);
    void setScreenPos(float x, float y);
    void setScreenPos(int x, int y);
    void setScreenPosX(float x);
    void setScreenPosY(float y);

    // The node of the nearest ancestor entity that carries one; the root's node only when
    // withRoot is set, since the root's own transform is not part of any conversion.
    CO2DNode* findParentNode(bool withRoot) const;

    // What every frame's draw reads (the flags, the anchor, the box, the transforms) comes
    // first and together; the inverses, read only by hit tests, come after.
    bool localDirty = true;
    bool inverseDirty = true;
    bool notifyPosChanged = false;
    bool notifyAxisChanged = false;
    bool pivotDirty = true;

private:
    CO2DPosType m_posType = CO2D_TOPLEFT;
    float m_width = 0;
    float m_height = 0;
    float m_scaling = 1;
    float m_rotation = 0;

public:
    PLTransform2D transform;
    PLTransform2D localTransform;
    KZ2DVec pivot;

private:
    KZ2DVec m_pos;
    CO2DPosType m_refPosType = CO2D_TOPLEFT;
    KZ2DVec m_refPos;

public:
    PLTransform2D inverseLocalTransform;
    PLTransform2D inverseTransform;

private:
    // Also tells picking that the entity's place or box changed.
    void markTransformsDirty();
    void updateInverseLocalTransform();
    // Rebuilds and returns inverseTransform.
    const PLTransform2D& updateInverseTransform();

public:
    KZEvent<void(KZEntity*, float)> eventWidthChanged;
    KZEvent<void(KZEntity*, float)> eventHeightChanged;
    KZEvent<void(KZEntity*, float, float)> eventPosChanged;
    KZEvent<void(KZEntity*, float)> eventPosXChanged;
    KZEvent<void(KZEntity*, float)> eventPosYChanged;
};

// The (x, y) factors of an anchor inside a box; unknown values count as the top-left corner.
KZ2DVec anchorFactors(int posType);
