#pragma once

// Hands the lower layers the screen changes the game makes for them.
void installScreenChanges();
