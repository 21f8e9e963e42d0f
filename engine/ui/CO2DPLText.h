// The text component: a UTF-8 text with a little mark-up ("<br>", colour tags) in a named
// font, rendered whole into one texture whenever it changes, sized onto the entity's node and
// drawn each frame from that texture.
#pragma once

#include "entity/KZCOAutoPtr.h"
#include "scene/CO2DNode.h"
#include "scene/CO2DRenderable.h"
#include "ui/PLTextTypes.h"

#include <memory>
#include <string>

struct CO2DPLTextPrivate;

class CO2DPLText : public CO2DRenderable {
    KZ_REFLECTED_OBJECT(CO2DPLText)

    explicit CO2DPLText(KZEntity* owner);
    ~CO2DPLText() override;

    void setText(const std::string& text);
    void setTextF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void setTextST(const std::string& key);
    void setTextSTF(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The laid-out text: line feeds where "<br>" stood, colour tags kept.
    std::string getText() const;

    void setFont(const std::string& name);
    std::string getFont() const;

    void setWidthMode(WidthMode mode);
    WidthMode getWidthMode() const;
    void setAlignMode(AlignMode mode);
    AlignMode getAlignMode() const;

    void draw(PLGraphics& graphics) override;

    // Size of the rendered text, and whether a texture is shown.
    float getTextWidth() const;
    float getTextHeight() const;
    bool hasTexture() const;
    const PLImage* getTexture() const;
    // How many renderings ran, for callers that check a change was (or was not) rendered.
    int getRenderCount() const;

private:
    void render();
    void resizeNode();
    void listenToWidth();
    void updateLineHeight();
    void onNodeWidthChanged(KZEntity* entity, float oldWidth);
    void onFontReloaded();
    void onNodeChanged();

    std::unique_ptr<CO2DPLTextPrivate> d;
    KZCOAutoPtr<CO2DNode> m_node;
};

class CO2DPLWordWrappedText : public CO2DPLText {
    KZ_REFLECTED_OBJECT(CO2DPLWordWrappedText)

    explicit CO2DPLWordWrappedText(KZEntity* owner);
};
