#include "WholeGameSupport.h"

void WholeGameTest::secondRun() {}

void WholeGameTest::startAfterFirstMall() {}
