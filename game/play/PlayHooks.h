// Calls into parts of the shop day that do not exist yet: each says so in the log once and
// does nothing.
#pragma once

void notBuiltYet(const char* what);
// Forgets which calls have been reported (tests).
void resetNotBuiltYet();
