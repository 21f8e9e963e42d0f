#pragma once

// Registers the tutorial's classes and hands the play stage its tutorial.
void registerTutorialClasses();
