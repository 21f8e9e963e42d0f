/*
 * Turns a UTF-8 string into laid-out text and one texture. setText() normalises the string; it and
 * the setters for font, width mode and alignment end in render(), which runs the layout, stores
 * size and texture, and writes the size to the node, so that draw() only paints the stored
 * texture. In word-wrap mode the flow also runs the other way: a width change of the node renders
 * the text again, and the resizing flag keeps the component's own size writes out of that loop.
 */
#include "ui/CO2DPLText.h"

#include "core/KZStringUtil.h"
#include "core/PLMisc.h"
#include "files/PLStringTable.h"
#include "ui/PLFont.h"
#include "ui/PLFontMgr.h"
#include "ui/PLTextLayout.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

struct CO2DPLTextPrivate {
    std::string fontName;
    PLFont* font = nullptr;
    KZEventConnectionRef fontReloadConnection;
    KZEventConnectionRef widthConnection;
    PLImage::Ptr texture;
    bool hasTexture = false;
    bool resizing = false;
    AlignMode alignMode = ALIGN_LEFT;
    WidthMode widthMode = WIDTH_AUTO_EXPAND_CONTRACT;
    std::u16string text;
    // The argument of the last accepted setText(), before normalising; text holds the result.
    std::string sourceText;
    std::vector<PLTextColor> colorStack;
    float width = 0;
    float height = 0;
    float lineHeight = 0;
    int renderCount = 0;
};

void CO2DPLText::registerClass() {
    KZEnumTypeImpl<WidthMode>::instance()
        ->declare("WidthMode")
        .addValue(WIDTH_AUTO_EXPAND_CONTRACT, "WIDTH_AUTO_EXPAND_CONTRACT")
        .addValue(WIDTH_AUTO_EXPAND, "WIDTH_AUTO_EXPAND")
        .addValue(WIDTH_WORD_WRAP, "WIDTH_WORD_WRAP");
    KZEnumTypeImpl<AlignMode>::instance()
        ->declare("AlignMode")
        .addValue(ALIGN_LEFT, "ALIGN_LEFT")
        .addValue(ALIGN_RIGHT, "ALIGN_RIGHT")
        .addValue(ALIGN_CENTER, "ALIGN_CENTER");
    // Reading textST gives the looked-up text and not the key.
    declareComponentClass<CO2DPLText, CO2DRenderable>("CO2DPLText")
        .addProperty("text", &CO2DPLText::getText, &CO2DPLText::setText)
        .addProperty("textST", &CO2DPLText::getText, &CO2DPLText::setTextST)
        .addProperty("font", &CO2DPLText::getFont, &CO2DPLText::setFont)
        .addProperty("widthMode", &CO2DPLText::getWidthMode, &CO2DPLText::setWidthMode)
        .addProperty("alignMode", &CO2DPLText::getAlignMode, &CO2DPLText::setAlignMode);
}

void CO2DPLWordWrappedText::registerClass() {
    declareComponentClass<CO2DPLWordWrappedText, CO2DPLText>("CO2DPLWordWrappedText");
}

CO2DPLText::CO2DPLText(KZEntity* owner)
    : CO2DRenderable(owner), d(std::make_unique<CO2DPLTextPrivate>()) {
    m_node.setEntity(owner);
    m_node.notifier.connect(this, &CO2DPLText::onNodeChanged);
}

CO2DPLText::~CO2DPLText() {
    if (d->font) {
        cutConnection(d->fontReloadConnection);
        // At shutdown the manager may already be gone, and with it every font.
        if (PLFontMgr* fonts = PLFontMgr::existingInstance()) {
            fonts->release(d->fontName);
        }
        d->font = nullptr;
    }
    // The node may outlive this component and must not call into it afterwards.
    cutConnection(d->widthConnection);
}

CO2DPLWordWrappedText::CO2DPLWordWrappedText(KZEntity* owner) : CO2DPLText(owner) {
    setWidthMode(WIDTH_WORD_WRAP);
}

void CO2DPLText::setText(const std::string& text) {
    // Without a node the call is dropped and the string is not remembered, so the same text can be
    // set again once a node is there.
    if (!m_node.get() || text == d->sourceText) {
        return;
    }
    d->sourceText = text;
    std::u16string wide = utf8ToWide(replaceAll(text, "<br>", "\n"));
    wide.erase(std::remove(wide.begin(), wide.end(), u'\r'), wide.end());
    // A break tag and a carriage return with line feed both end up as one line feed, so a new
    // source can give the text already shown, which needs no rendering.
    if (wide != d->text) {
        d->text = std::move(wide);
        render();
    }
}

void CO2DPLText::setTextF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = PLMisc::instance()->formatV(format, args);
    va_end(args);
    setText(text);
}

void CO2DPLText::setTextST(const std::string& key) {
    setText(PLStringTable::instance()->getString(key));
}

// The arguments build the key, not the text: the format "item_%d" with 7 looks up "item_7".
void CO2DPLText::setTextSTF(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string key = PLMisc::instance()->formatV(format, args);
    va_end(args);
    setTextST(key);
}

std::string CO2DPLText::getText() const {
    return wideToUtf8(d->text);
}

void CO2DPLText::setFont(const std::string& name) {
    PLFontMgr* fonts = PLFontMgr::instance();
    // The old font is released under the name it was acquired with, so this must come before
    // fontName is overwritten.
    if (d->font) {
        cutConnection(d->fontReloadConnection);
        fonts->release(d->fontName);
        d->font = nullptr;
    }
    d->fontName = name;
    d->font = fonts->acquire(name, false);
    d->fontReloadConnection = d->font->eventReloaded.connect(this, &CO2DPLText::onFontReloaded);
    // The line height must follow the new font before render() passes it to the layout.
    updateLineHeight();
    render();
}

std::string CO2DPLText::getFont() const {
    return d->fontName;
}

// Needs a font to be set. The adjustment is a percentage: a height of 20 with 120 gives 24, and a
// font without a definition keeps its 20.
void CO2DPLText::updateLineHeight() {
    const FontDefinition* definition = d->font->getDefinition();
    const int32_t adjust = definition ? definition->lineHeightAdjust : 100;
    d->lineHeight = float((d->font->getHeight() * double(adjust)) / 100.0);
}

void CO2DPLText::onFontReloaded() {
    updateLineHeight();
    render();
}

void CO2DPLText::setWidthMode(WidthMode mode) {
    d->widthMode = mode;
    listenToWidth();
    render();
}

WidthMode CO2DPLText::getWidthMode() const {
    return d->widthMode;
}

void CO2DPLText::listenToWidth() {
    // Cut first, so that a mode or node change leaves neither a second listener nor one on the
    // previous node.
    cutConnection(d->widthConnection);
    if (d->widthMode == WIDTH_WORD_WRAP && m_node.get()) {
        d->widthConnection =
            m_node.get()->eventWidthChanged.connect(this, &CO2DPLText::onNodeWidthChanged);
    }
}

void CO2DPLText::onNodeChanged() {
    listenToWidth();
}

void CO2DPLText::setAlignMode(AlignMode mode) {
    d->alignMode = mode;
    render();
}

AlignMode CO2DPLText::getAlignMode() const {
    return d->alignMode;
}

void CO2DPLText::onNodeWidthChanged(KZEntity*, float) {
    // resizeNode() sets the width from inside render(); without the flag that write would start
    // another rendering and recurse.
    if (d->widthMode == WIDTH_WORD_WRAP && !d->resizing) {
        render();
    }
}

void CO2DPLText::render() {
    // Counts the passes that end early too, for empty text or a missing font.
    ++d->renderCount;
    if (d->text.empty()) {
        d->width = 0;
        d->height = 0;
        d->hasTexture = false;
        return;
    }
    if (!d->font) {
        resizeNode();
        return;
    }
    // Read before resizeNode() replaces the node's width with the rendered one.
    const float wrapWidth = m_node.get() ? m_node.get()->getWidth() : 0;
    PLTextLayout layout(*d->font, d->widthMode, d->alignMode, wrapWidth, d->lineHeight);
    PLTextLayoutResult result = layout.render(d->text, d->colorStack);
    d->width = result.width;
    d->height = result.height;
    if (result.texture) {
        d->texture = result.texture;
        d->hasTexture = true;
    } else {
        d->hasTexture = false;
    }
    resizeNode();
}

void CO2DPLText::resizeNode() {
    CO2DNode* node = m_node.get();
    if (!node) {
        return;
    }
    d->resizing = true;
    node->setWidth(d->width);
    node->setHeight(d->height);
    d->resizing = false;
}

void CO2DPLText::draw(PLGraphics& graphics) {
    // For empty text hasTexture alone stops the drawing, since render() leaves the old texture in
    // place.
    if (d->hasTexture && d->font && d->texture) {
        graphics.drawImage(*d->texture, 0, 0);
    }
}

float CO2DPLText::getTextWidth() const {
    return d->width;
}
float CO2DPLText::getTextHeight() const {
    return d->height;
}
bool CO2DPLText::hasTexture() const {
    return d->hasTexture;
}
// Can return an earlier picture while hasTexture() is false, so callers check that first.
const PLImage* CO2DPLText::getTexture() const {
    return d->texture.get();
}
int CO2DPLText::getRenderCount() const {
    return d->renderCount;
}
