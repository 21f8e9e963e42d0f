// The console's takings bar: grows towards the goal (40 %), the expert (70 %) and the master
// target (100 %) of the bar's width, sliding to each new value over half a second.
#pragma once

#include "entity/KZComponent.h"

#include <memory>

struct COProgressBarPrivate;

class COProgressBar : public KZComponent {
    KZ_REFLECTED_OBJECT(COProgressBar)

    explicit COProgressBar(KZEntity* owner);
    ~COProgressBar() override;

    // Takes the node's width now as the full width.
    void setThresholds(int goal, int expert, int master);
    void setValue(int value);

    // The width the bar was last sent to.
    float getCurrentWidth() const;
    // The width a value fills.
    float widthFor(int value) const;

private:
    std::unique_ptr<COProgressBarPrivate> d;
};
