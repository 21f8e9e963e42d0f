// The add-ons a station may put on goods, with their randomised choice; the list lives for the
// whole run.
#pragma once

#include <boost/noncopyable.hpp>

#include <map>
#include <string>

struct AdditionInfo {
    std::string name;
    int stepUpRandom = 0;
    int stepDownRandom = 0;
    int random = 0;
    int initialRandom = 0;
    float timer = 0.0f;
    float price = 0.0f;
    int timesChosen = 0;

    // One draw: the name when chosen, else "".
    std::string roll();
};

// Scales the chance steps of the add-ons; the day set-up writes it.
extern float g_additionStepFactor;

class AdditionList : private boost::noncopyable {
public:
    static AdditionList* instance();
    // Drops the list; the next instance() reads the file again.
    static void destroy();

    float getPrice(const std::string& name) const;
    float getTimer(const std::string& name) const;
    std::string pickAddition();
    void resetRandoms();

    std::map<std::string, AdditionInfo>& entries() { return m_entries; }

private:
    AdditionList();
    std::map<std::string, AdditionInfo> m_entries;
};
