// The error list of the reflection layer's readers: bad data appends a message, in the order
// the faults are met, and the reading operation returns false.
#pragma once

#include <string>
#include <vector>

using KZErrorList = std::vector<std::string>;

void appendError(KZErrorList& errors, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

// All messages, the last appended first, one a line; "" for an empty list.
std::string joinErrorMessages(const KZErrorList& errors);
