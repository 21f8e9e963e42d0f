#include "WholeGameSupport.h"

void WholeGameTest::firstMallCompleted() {}

void WholeGameTest::startAfterSportDepartment() {}
