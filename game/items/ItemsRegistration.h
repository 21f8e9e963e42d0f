/*
 * Declares the single call that runs the item classes' classType().
 */
#pragma once

void registerItemClasses();
