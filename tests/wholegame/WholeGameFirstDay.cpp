#include "WholeGameSupport.h"

void WholeGameTest::firstDay() {}
