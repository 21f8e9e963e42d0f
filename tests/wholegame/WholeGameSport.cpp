#include "WholeGameSupport.h"

void WholeGameTest::sportDepartment() {}

void WholeGameTest::startAfterFirstDay() {}
