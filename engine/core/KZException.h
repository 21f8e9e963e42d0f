// The error the reflection layer throws when it is used wrongly (a wrong unboxing, a pointer to
// a pointer, a conversion to void...). Bad data never throws; it goes to the caller's error list.
#pragma once

#include <exception>
#include <string>

class KZException : public std::exception {
public:
    explicit KZException(std::string message) : m_message(std::move(message)) {}

    const std::string& getMessage() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    std::string m_message;
};
