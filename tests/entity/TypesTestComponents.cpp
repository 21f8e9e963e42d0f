/*
 * Declares four component classes to the entity type system. Each registerClass ties a class to
 * its parent and its name and binds property names to getters and setters. TSprite and TLabel name
 * TNode as parent, TOther names KZComponent. Tests call registerTypeTestComponents before they
 * look a class up by name.
 */
#include "TypesTestComponents.h"

void TNode::registerClass() {
    // area is computed from width and height, 7 * 5 = 35 by default, so it has no setter.
    declareComponentClass<TNode, KZComponent>("TNode")
        .addProperty("width", &TNode::getWidth, &TNode::setWidth)
        .addProperty("height", &TNode::getHeight, &TNode::setHeight)
        .addProperty("label", &TNode::getLabel, &TNode::setLabel)
        .addReadOnlyProperty("area", &TNode::getArea);
}

void TSprite::registerClass() {
    declareComponentClass<TSprite, TNode>("TSprite").addProperty("image", &TSprite::getImage,
                                                                 &TSprite::setImage);
}

void TLabel::registerClass() {
    declareComponentClass<TLabel, TNode>("TLabel").addProperty("text", &TLabel::getText,
                                                               &TLabel::setText);
}

void TOther::registerClass() {
    declareComponentClass<TOther, KZComponent>("TOther").addProperty("value", &TOther::getValue,
                                                                     &TOther::setValue);
}

void registerTypeTestComponents() {
    TNode::classType();
    TSprite::classType();
    TLabel::classType();
    TOther::classType();
}
