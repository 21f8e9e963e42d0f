// Named text values with typed getters, read from and written to the engine's indented
// property-set text format (data files, descriptions, table rows, save contents).
#pragma once

#include "core/KZRefCounted.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/noncopyable.hpp>

#include <map>
#include <string>
#include <vector>

// One value of a property set with the comment written after its ';'.
class KZDator : public KZRefCounted {
public:
    explicit KZDator(const std::string& value);
    explicit KZDator(int value);
    explicit KZDator(bool value);
    ~KZDator() override = default;

    std::string getValue() const { return m_value; }
    std::string getComment() const { return m_comment; }
    void setValue(const std::string& value) { m_value = value; }
    void setComment(const std::string& comment) { m_comment = comment; }

private:
    std::string m_comment;
    std::string m_value;
};

class KZPropertySet : public KZRefCounted {
public:
    KZPropertySet() = default;
    ~KZPropertySet() override = default;

    bool has(const std::string& key) const;
    void setString(const std::string& key, const std::string& value);
    void setInt(const std::string& key, int value);
    void setBool(const std::string& key, bool value);
    void setComment(const std::string& key, const std::string& comment);

    std::string getString(const std::string& key) const;
    std::string getString(const std::string& key, const std::string& fallback) const;
    int getInt(const std::string& key) const;
    float getFloat(const std::string& key, float fallback) const;
    bool getBool(const std::string& key) const;

    std::string getStringOr(const std::string& key, const std::string& defaultValue) const;
    float getFloatOr(const std::string& key, float defaultValue) const;
    bool getBoolOr(const std::string& key, bool defaultValue) const;

    void clear();

    // Keys in the order they were first set.
    const std::vector<std::string>& getKeyOrder() const { return m_keyOrder; }

    // Variants whose key is built printf-style.
    void setIntf(int value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void setBoolf(bool value, const char* format, ...) __attribute__((format(printf, 3, 4)));
    int getIntf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    float getFloatf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    std::string getStringf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    bool getBoolf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    float getFloatOrf(float defaultValue, const char* format, ...) const
        __attribute__((format(printf, 3, 4)));
    bool hasf(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void extractSubSetf(const KZPropertySet& source, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    void insertSubSetf(const KZPropertySet& source, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

    // Replaces this set by the source's keys below "prefix." (without the prefix).
    void extractSubSet(const KZPropertySet& source, const std::string& prefix);
    // Adds the source's keys under "prefix." (or unchanged for an empty prefix).
    void insertSubSet(const KZPropertySet& source, const std::string& prefix);

    // Reads the text format into the set (keys already present are overwritten); true when
    // no error was reported. The source name only appears in messages, which are logged, or
    // handed back in `problems` when it is given.
    bool parse(const std::string& sourceName, const std::string& text,
               std::vector<std::string>* problems = nullptr);
    // As parse, for a text whose every line was written by write (a save): a line that would
    // end the reading early (';' or a NUL at its start) is an error too, so that no part of the
    // text is quietly dropped.
    bool parseWhole(const std::string& sourceName, const std::string& text);
    // The set as text that reads back the same: a value holding ';' or a line feed goes over
    // several lines; a key or value the reader could not give back is left out with an error
    // line (naming the destination, when given).
    std::string write() const;
    std::string write(const std::string& destination) const;

    bool load(const std::string& fileName);
    bool save(const std::string& fileName) const;

private:
    friend class KZPropertySetReader;

    // Sets the value and returns its node.
    KZDator* setValue(const std::string& key, const std::string& value);
    const KZDator* find(const std::string& key) const;
    const KZDator* findOrReport(const std::string& key) const;

    std::map<std::string, boost::intrusive_ptr<KZDator>> m_values;
    std::vector<std::string> m_keyOrder;
};

using KZPropertySetPtr = boost::intrusive_ptr<KZPropertySet>;

// A value's leading decimal integer as getInt reads it (leading blanks, a sign); false when
// there is none or it does not fit an int.
bool readPropertyInt(const std::string& text, int& out);
