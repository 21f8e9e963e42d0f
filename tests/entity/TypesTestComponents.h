// Component classes for the entity-type tests: an interface TNode with two specializations,
// TSprite and TLabel, and an unrelated interface TOther. Defaults are non-zero so that a reset
// to the class default is told apart from a zero in a file.
#pragma once

#include "entity/KZComponent.h"

#include <string>

class TNode : public KZComponent {
    KZ_REFLECTED_OBJECT(TNode)
    explicit TNode(KZEntity* owner) : KZComponent(owner) {}
    int getWidth() const { return width; }
    void setWidth(int value) { width = value; }
    int getHeight() const { return height; }
    void setHeight(int value) { height = value; }
    const std::string& getLabel() const { return label; }
    void setLabel(const std::string& value) { label = value; }
    int getArea() const { return width * height; }

    int width = 7;
    int height = 5;
    std::string label = "none";
};

class TSprite : public TNode {
    KZ_REFLECTED_OBJECT(TSprite)
    explicit TSprite(KZEntity* owner) : TNode(owner) {}
    const std::string& getImage() const { return image; }
    void setImage(const std::string& value) { image = value; }
    std::string image = "blank";
};

class TLabel : public TNode {
    KZ_REFLECTED_OBJECT(TLabel)
    explicit TLabel(KZEntity* owner) : TNode(owner) {}
    const std::string& getText() const { return text; }
    void setText(const std::string& value) { text = value; }
    std::string text;
};

class TOther : public KZComponent {
    KZ_REFLECTED_OBJECT(TOther)
    explicit TOther(KZEntity* owner) : KZComponent(owner) { ++constructed; }
    int getValue() const { return value; }
    void setValue(int v) { value = v; }
    int value = 1;
    static inline int constructed = 0;
};

// Registers the classes above (each registers on first use; this makes their names known).
void registerTypeTestComponents();
