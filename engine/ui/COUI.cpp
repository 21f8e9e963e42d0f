/*
 * Splits an element name at its underscores and adds the components that its first part calls for.
 * setName() checks the options before it builds, then a build method for the kind reads them from
 * the stored parts. The component pointers are kept in the private data, and the position and
 * pivot setters work on the node found there, so the name has to be set before them. The key
 * reaches the parent separately, through a handler that runs the first time the entity gets a
 * parent.
 */
#include "ui/COUI.h"

#include "core/KZLog.h"
#include "core/KZStringUtil.h"
#include "scene/CO2DAnim.h"
#include "scene/CO2DNode.h"
#include "scene/COMouse.h"
#include "ui/CO2DButton.h"
#include "ui/CO2DPLText.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

// The component pointers stay null until setName() builds the element, and also where the kind
// does not use them or addComponent() gives none; code that uses them tests for that.
struct COUIPrivate {
    std::string key;
    std::string kind;
    float x = 0.0f;
    float y = 0.0f;
    KZEventConnectionRef parentConnection;
    CO2DNode* node = nullptr;
    CO2DAnim* picture = nullptr;
    CO2DPLText* text = nullptr;
    CO2DButton* button = nullptr;
    std::vector<std::string> parts;
};

namespace {

bool containsString(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

// Gives the part after the first match, or an empty string when the word is absent or stands last;
// the bounds test keeps found + 1 from being read past the end.
std::string stringAfter(const std::vector<std::string>& list, const std::string& word) {
    auto found = std::find(list.begin(), list.end(), word);
    return found == list.end() || found + 1 == list.end() ? "" : *(found + 1);
}

// Whether the word stands as the last part, with no value after it.
bool lacksValue(const std::vector<std::string>& list, const std::string& word) {
    auto found = std::find(list.begin(), list.end(), word);
    return found != list.end() && found + 1 == list.end();
}

// Leading blanks, an optional sign, the digits up to the first other character; 0 without
// digits. Held to the int range instead of overflowing.
int parseInteger(const std::string& text) {
    size_t at = 0;
    // The cast matters: isspace() and isdigit() are undefined for negative values, which a plain
    // char may hold.
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        // Capped at 2147483648, one above the largest int, so that a negative number can still
        // reach the smallest one. "3000000000" thus ends as 2147483647 and "-3000000000" as
        // -2147483648, while the next value * 10 stays far inside long long.
        value = std::min<long long>(value * 10 + (text[at] - '0'),
                                    std::numeric_limits<int>::max() + 1LL);
    }
    value = negative ? -value : value;
    return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                  std::numeric_limits<int>::max()));
}

// The options of each kind that take the next part as their value.
const std::vector<std::string>& valueOptions(const std::string& kind) {
    static const std::vector<std::string> picture = {"dup"};
    static const std::vector<std::string> text = {"wordwrapped", "align"};
    static const std::vector<std::string> button = {"textST",  "font",    "btnNormal",
                                                    "btnOver", "btnDown", "btnDisabled"};
    static const std::vector<std::string> none;
    return kind == "pic" ? picture : kind == "txt" ? text : kind == "btn" ? button : none;
}

} // namespace

COUI::COUI(KZEntity* owner) : KZComponent(owner), d(new COUIPrivate()) {
    d->parentConnection = owner->parentNotifier.connect(this, &COUI::onParentSet);
}

COUI::~COUI() = default;

// Registers the key with the first parent only, as the connection is dropped at once. The key is
// read at this moment, so a name set later does not reach the parent.
void COUI::onParentSet(KZEntity* entity, KZEntity* parent) {
    if (d->parentConnection) {
        d->parentConnection->disconnect();
        d->parentConnection.reset();
    }
    parent->setKeyToChild(d->key, entity);
}

void COUI::setName(const std::string& name) {
    std::vector<std::string> parts;
    splitString(name, "_", parts);
    if (parts.size() < 2) {
        KZLOG_ERROR("UI element name %s has no key", name.c_str());
        return;
    }
    d->kind = parts[0];
    // Underscores separate the parts, so a key that needs one is written with a hyphen:
    // "btn_my-key" has the key "my_key".
    d->key = replaceAll(parts[1], "-", "_");
    // Checked before anything is built, so "pic_a_dup" adds no component at all; its kind and key
    // are already stored by then.
    for (const std::string& option : valueOptions(d->kind)) {
        if (lacksValue(parts, option)) {
            KZLOG_ERROR("UI element name %s: option %s has no value", name.c_str(), option.c_str());
            return;
        }
    }
    d->parts = parts;
    if (d->kind == "pic") {
        buildPicture(name);
    } else if (d->kind == "txt") {
        buildText();
    } else if (d->kind == "btn") {
        buildButton();
    }
    // Has to follow the build, which creates the node, and so also comes after the pivot that a
    // text's align option sets.
    if (d->node && containsString(parts, "refPosCenter")) {
        d->node->setRefPosType(CO2D_CENTER);
    }
}

void COUI::buildPicture(const std::string& name) {
    d->node = owner()->addComponent<CO2DNode>();
    d->picture = owner()->addComponent<CO2DAnim>();
    if (!d->picture || containsString(d->parts, "noPic")) {
        return;
    }
    // Without dup the whole name, options included, is the resource name: "pic_logo" loads
    // "pic_logo", while "pic_logo2_dup_logo" loads "logo". This lets elements with different keys
    // share one picture.
    const bool dup = containsString(d->parts, "dup");
    d->picture->setResourceName(dup ? stringAfter(d->parts, "dup") : name);
}

void COUI::buildText() {
    const std::vector<std::string>& parts = d->parts;
    d->node = owner()->addComponent<CO2DNode>();
    if (containsString(parts, "wordwrapped")) {
        if (d->node) {
            d->node->setWidth(static_cast<float>(parseInteger(stringAfter(parts, "wordwrapped"))));
        }
        d->text = owner()->addComponent<CO2DPLWordWrappedText>();
    } else {
        d->text = owner()->addComponent<CO2DPLText>();
    }
    if (!d->text) {
        return;
    }
    // The font goes first: a text rendered without one sizes its node to nothing, which would
    // lose the wrapping width set above.
    if (parts.size() > 2) {
        // Texts give font and string by position, not by option word: in "txt_title_big_strTitle"
        // the font is "big" and the string "strTitle".
        d->text->setFont(parts[2]);
    }
    if (parts.size() > 3) {
        d->text->setTextST(parts[3]);
    }
    if (containsString(parts, "align")) {
        const std::string align = stringAfter(parts, "align");
        // The pivot changes along with the alignment, so a centred text spreads to both sides of
        // its position and a right-aligned one to the left. Any other word leaves both at their
        // defaults.
        if (align == "center" || align == "right") {
            if (d->node) {
                d->node->setRefPosType(align == "center" ? CO2D_TOPCENTER : CO2D_TOPRIGHT);
            }
            d->text->setAlignMode(align == "center" ? ALIGN_CENTER : ALIGN_RIGHT);
        }
    }
}

void COUI::buildButton() {
    d->node = owner()->addComponent<CO2DNode>();
    d->picture = owner()->addComponent<CO2DAnim>();
    owner()->addComponent<COMouse>();
    d->button = owner()->addComponent<CO2DButton>();
    CO2DButton* button = d->button;
    if (!button) {
        return;
    }
    button->setSoundName("defaultClick");
    button->downTextPos = KZ2DVec(0.0f, 2.0f);
    button->updateTextPos();
    using Setter = void (CO2DButton::*)(const std::string&);
    // Holds the same words as the button list in valueOptions(). A new option belongs in both:
    // there its missing value is caught, here it is applied.
    const std::pair<const char*, Setter> options[] = {
        {"textST", &CO2DButton::setTextST},         {"font", &CO2DButton::setFont},
        {"btnNormal", &CO2DButton::setNormalImage}, {"btnOver", &CO2DButton::setOverImage},
        {"btnDown", &CO2DButton::setDownImage},     {"btnDisabled", &CO2DButton::setDisabledImage},
    };
    for (const auto& [option, setter] : options) {
        if (containsString(d->parts, option)) {
            (button->*setter)(stringAfter(d->parts, option));
        }
    }
}

std::string COUI::getName() const {
    return d->key;
}

// Adds to the present position instead of replacing it: a node at 100 goes to 105 with setX(5) and
// to 110 with a second setX(5), while getX() still gives 5. Before the element is built the number
// is merely stored and is not applied later.
void COUI::setX(float v) {
    d->x = v;
    if (d->node) {
        d->node->setPosX(d->node->getPos().x + v);
    }
}
float COUI::getX() const {
    return d->x;
}

void COUI::setY(float v) {
    d->y = v;
    if (d->node) {
        d->node->setPosY(d->node->getPos().y + v);
    }
}
float COUI::getY() const {
    return d->y;
}

// With the pivot at 0 and the node at 100, v 20 gives position 120 and pivot 20, so the left edge
// stays at 120 - 20 = 100. Moving the pivot alone would shift the element by 20.
void COUI::setRefPosX(float v) {
    if (!d->node) {
        return;
    }
    d->node->setPosX(d->node->getPos().x + v);
    d->node->setRefPos(KZ2DVec(v, d->node->getRefPos().y));
}
float COUI::getRefPosX() const {
    return d->node ? d->node->getRefPos().x : 0.0f;
}

void COUI::setRefPosY(float v) {
    if (!d->node) {
        return;
    }
    d->node->setPosY(d->node->getPos().y + v);
    d->node->setRefPos(KZ2DVec(d->node->getRefPos().x, v));
}
float COUI::getRefPosY() const {
    return d->node ? d->node->getRefPos().y : 0.0f;
}

void COUI::registerClass() {
    declareComponentClass<COUI, KZComponent>("COUI")
        .addProperty("name", &COUI::getName, &COUI::setName)
        .addProperty("x", &COUI::getX, &COUI::setX)
        .addProperty("y", &COUI::getY, &COUI::setY)
        .addProperty("refPosX", &COUI::getRefPosX, &COUI::setRefPosX)
        .addProperty("refPosY", &COUI::getRefPosY, &COUI::setRefPosY);
}
