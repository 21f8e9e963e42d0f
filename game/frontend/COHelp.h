// The paged help pad: its children keyed "1", "2", ... are the pages, shown one at a time;
// skip, next and previous buttons made at the first update close the pad and turn the pages.
#pragma once

#include "entity/KZComponent.h"

#include <memory>

struct COHelpPrivate;

class COHelp : public KZComponent {
    KZ_REFLECTED_OBJECT(COHelp)

    explicit COHelp(KZEntity* owner);
    ~COHelp() override;

    int getPage() const;
    KZEntity* getSkipButton() const;
    KZEntity* getNextButton() const;
    KZEntity* getPreviousButton() const;

private:
    void onFirstUpdate(KZEntity* entity, float step);
    void onSkip(KZEntity* button);
    void onNext(KZEntity* button);
    void onPrevious(KZEntity* button);
    void turnBy(int delta);
    void updateButtons();
    KZEntity* makeButton(const char* typeName, void (COHelp::*listener)(KZEntity*));
    // A page's renderable; a missing page or renderable is an error line and null.
    void showPage(int page, bool visible);

    std::unique_ptr<COHelpPrivate> d;
};
