/*
 * Keeps named text values, converts them to numbers or flags only when asked, and reads and writes
 * them as text. parse and parseWhole run a KZPropertySetReader, which turns indentation into
 * dotted keys and stores each value in the set. write goes the other way but flat: full dotted
 * keys without indentation, in the order they were first set, after checks that keep out what the
 * reader would change. The map and the key order must hold the same keys, since the walks over the
 * order use what find returns without a null test.
 */
#include "files/KZPropertySet.h"

#include "core/KZLog.h"
#include "core/PLMisc.h"
#include "files/KZFileSystem.h"

#include <charconv>
#include <cstdarg>
#include <system_error>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Skips leading white space and a '+' that from_chars would refuse; null when no number can
// start there.
const char* numberStart(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first != last && isBlank(*first)) {
        ++first;
    }
    // "+5" starts at the 5, but "+-5" is refused here, as from_chars would read the rest as -5.
    // Text of blanks alone gives the end pointer, which from_chars refuses.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-') {
            return nullptr;
        }
    }
    return first;
}

// The leading floating-point number, '.' as the decimal point whatever the locale.
bool readLeadingFloat(const std::string& text, float& out) {
    const char* first = numberStart(text);
    if (!first) {
        return false;
    }
    const char* last = text.data() + text.size();
    // Only digits and a fraction start a number here: no "inf" or "nan".
    const char* digits = (first != last && *first == '-') ? first + 1 : first;
    if (digits == last) {
        return false;
    }
    // "7" and "-.5" pass; "." and "-x" do not.
    const bool digitFirst = *digits >= '0' && *digits <= '9';
    const bool fractionFirst =
        *digits == '.' && digits + 1 != last && digits[1] >= '0' && digits[1] <= '9';
    if (!digitFirst && !fractionFirst) {
        return false;
    }
    // Starts at first, not digits, so that the sign is read too. Text after the number is ignored
    // ("1.5x" gives 1.5), and a number beyond a float's range returns false with out unchanged.
    const auto result = std::from_chars(first, last, out, std::chars_format::general);
    return result.ec == std::errc();
}

} // namespace

// Stops where the digits end: "12px" gives 12 and "3.9" gives 3. On failure out keeps what it
// held.
bool readPropertyInt(const std::string& text, int& out) {
    const char* first = numberStart(text);
    if (!first) {
        return false;
    }
    const auto result = std::from_chars(first, text.data() + text.size(), out);
    return result.ec == std::errc();
}

namespace {

// True only when the leading integer is exactly 1: "2", "true" and an empty value are false.
bool readBool(const std::string& text) {
    int value = 0;
    return readPropertyInt(text, value) && value == 1;
}

} // namespace

// Reads the property-set text format line by line into a set.
class KZPropertySetReader {
public:
    // The name and the text are held by reference and must outlive the reader. The root level
    // stays open throughout, so the open depth is m_levels.size() - 1.
    KZPropertySetReader(KZPropertySet& set, const std::string& sourceName, const std::string& text,
                        std::vector<std::string>* problems)
        : m_set(set), m_source(sourceName), m_text(text), m_problems(problems) {
        m_levels.push_back(Level{std::string(), 0});
    }

    // Lines that would end the reading early are errors.
    void readAllLines() { m_whole = true; }

    // Hands readLine one line at a time with its '\n' still on it; the end of the text completes a
    // last line without one. A multi-line value moves pos past its own lines. An early stop still
    // runs the closing steps, so the counts of the levels read so far are set.
    bool run() {
        std::string line;
        size_t pos = 0;
        const size_t size = m_text.size();
        while (pos < size) {
            const char c = m_text[pos++];
            if (c != '\r') {
                line += c;
            }
            if (c != '\n' && pos != size) {
                continue;
            }
            const Outcome outcome = readLine(line, pos);
            if (outcome == Outcome::Stop) {
                break;
            }
            if (outcome == Outcome::Next) {
                line.clear();
            }
        }
        if (!m_openName.empty()) {
            reportNameWithoutEntries();
        }
        while (m_levels.size() > 1) {
            closeLevel();
        }
        if (m_counter >= 1) {
            m_set.setInt("count", m_counter);
        }
        return m_result;
    }

private:
    enum class Outcome { Next, Keep, Stop };

    // An open depth: the text put before its names, such as "items.", and the parent's "#"
    // counter, restored when the depth closes.
    struct Level {
        std::string prefix;
        int savedCounter;
    };

    // The first byte is tested before anything else, since a NUL, ';' or space there ends the
    // reading. Otherwise the tabs pick the level, the part before '=' is the name, and what
    // follows '=' decides whether the value ends on this line or runs over several.
    Outcome readLine(std::string& line, size_t& pos) {
        if (line.empty() || line[0] == '\0') {
            // The line is empty only when a lone '\r' ends the text; nothing is lost then, so it
            // is no error.
            if (m_whole && !line.empty()) {
                report("Error in %s at line %d, line began with a NUL byte; the rest is not read",
                       m_source.c_str(), m_lineNumber + 1);
                m_result = false;
            }
            return Outcome::Stop;
        }
        ++m_lineNumber;
        if (line[0] == ';') {
            if (m_whole) {
                report("Error in %s at line %d, line began with ';'; the rest is not read",
                       m_source.c_str(), m_lineNumber);
                m_result = false;
            }
            return Outcome::Stop;
        }
        if (line[0] == ' ') {
            report("Error in %s at line %d, line began with space.", m_source.c_str(),
                   m_lineNumber);
            m_result = false;
            return Outcome::Stop;
        }
        size_t depth = 0;
        while (depth < line.size() && line[depth] == '\t') {
            ++depth;
        }
        // A name line opens a level for the lines below it; with none there it lost its value
        // (a file cut short, most often).
        if (!m_openName.empty() && depth != m_levels.size()) {
            reportNameWithoutEntries();
        }
        m_openName.clear();
        // Must run before the key is built, since it picks the prefix. A line holding only its
        // '\n' has depth 0 and so closes all open levels.
        setDepth(depth);

        const std::string content = line.substr(depth);
        const size_t equals = content.find('=');
        std::string name = equals == std::string::npos ? content.substr(0, content.find('\n'))
                                                       : content.substr(0, equals);
        // Under "items", two "#" lines become "items.0" and "items.1", and closing the level sets
        // "items.count" to 2.
        if (name == "#") {
            name = std::to_string(m_counter++);
        }
        const std::string key = m_levels.back().prefix + name;
        // The prefix for a deeper next line comes from this key, even when this line has a value:
        // "a=1;" with "b=2;" one tab below gives "a" and "a.b".
        m_lastKey = key;
        if (equals == std::string::npos) {
            // A blank line names nothing.
            m_openName = name.empty() ? std::string() : key;
            m_openLine = m_lineNumber;
            return Outcome::Next;
        }

        // Searching after the '=' leaves a ';' in the name alone. "speed=1.5;\tslow" gives "1.5"
        // with the comment "slow".
        const size_t semicolon = content.find(';', equals + 1);
        if (semicolon != std::string::npos) {
            KZDator* dator =
                m_set.setValue(key, content.substr(equals + 1, semicolon - equals - 1));
            std::string comment = content.substr(semicolon + 1);
            if (!comment.empty() && comment.back() == '\n') {
                comment.pop_back();
            }
            // Takes off one character only, the tab write puts there, so a comment that itself
            // begins with a blank comes back whole.
            if (!comment.empty() && (comment[0] == '\t' || comment[0] == ' ')) {
                comment.erase(0, 1);
            }
            dator->setComment(comment);
            return Outcome::Next;
        }
        if (equals + 1 < content.size() && content[equals + 1] == '\n') {
            readMultiLineValue(key, pos);
            return Outcome::Next;
        }
        if (equals + 1 == content.size()) {
            // Only the text's last line can end at its '=': nothing follows to join it to.
            report("Error in %s at line %d, the text ends after %s= with no value; it is not set",
                   m_source.c_str(), m_lineNumber, key.c_str());
            m_result = false;
            return Outcome::Next;
        }
        report("Error in %s at line %d. No ; found, assumed to be multiline property but "
               "found text after = in %s",
               m_source.c_str(), m_lineNumber, line.c_str());
        m_result = false;
        // The next line is joined to this one until a ';' turns up.
        line = content;
        return Outcome::Keep;
    }

    // Opens or closes levels for a line of the given depth. The open levels are the previous
    // depth, so reading never closes more levels than it opened.
    void setDepth(size_t depth) {
        // Depth can grow by one level per line, below the line just read. On an indentation error
        // the levels stay as they were, so the line takes the current prefix and reading goes on.
        const size_t open = m_levels.size() - 1;
        if (depth == open + 1) {
            m_levels.push_back(Level{m_lastKey + ".", m_counter});
            m_counter = 0;
        } else if (depth > open + 1) {
            report("Error in %s at line %d, indention error", m_source.c_str(), m_lineNumber);
            m_result = false;
        } else {
            for (size_t n = open; n > depth; --n) {
                closeLevel();
            }
        }
    }

    // Told, but the rest of the file reads as it always has.
    void reportNameWithoutEntries() {
        report("Error in %s at line %d, %s has neither a value nor entries below it",
               m_source.c_str(), m_openLine, m_openName.c_str());
    }

    // The count is set only if "#" was used, so a plain "count" line, such as write produces,
    // keeps its value. The level must be read before pop_back destroys it.
    void closeLevel() {
        const Level& level = m_levels.back();
        if (m_counter >= 1) {
            m_set.setInt(level.prefix + "count", m_counter);
        }
        m_counter = level.savedCounter;
        m_levels.pop_back();
    }

    // The value runs to a line holding a single ';'; pos moves past that line.
    void readMultiLineValue(const std::string& key, size_t& pos) {
        const size_t size = m_text.size();
        std::string value;
        // False until a '\n' is read, so a lone ';' on the value's first line is text, not the
        // end. This is how a value of just ";" reads back.
        bool atLineStart = false;
        bool closed = false;
        int lineEnds = 0;
        while (pos < size) {
            const char c = m_text[pos];
            if (c == '\r') {
                ++pos;
                continue;
            }
            if (c == ';' && atLineStart &&
                (pos + 1 == size || m_text[pos + 1] == '\n' || m_text[pos + 1] == '\r')) {
                closed = true;
                ++pos;
                break;
            }
            value += c;
            atLineStart = c == '\n';
            if (atLineStart) {
                ++lineEnds;
            }
            ++pos;
        }
        if (closed) {
            // atLineStart held, so value ends with the '\n' before the ';' line, which belongs to
            // the format.
            value.pop_back();
            while (pos < size && m_text[pos] == '\r') {
                ++pos;
            }
            if (pos < size && m_text[pos] == '\n') {
                ++pos;
            }
            m_lineNumber += lineEnds + 1;
        } else if (m_whole) {
            // The writer always closes the value: without its line the rest of the text would
            // read as this one value.
            report("Error in %s at line %d, %s has no closing ';' line; the rest is not read",
                   m_source.c_str(), m_lineNumber, key.c_str());
            m_result = false;
            return;
        }
        // Outside parseWhole an unclosed value takes the rest of the text, its last '\n' included,
        // and is no error.
        m_set.setString(key, value);
    }

    // Logged, or handed to the caller who asked for the problems.
    void report(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        const std::string message = PLMisc::instance()->formatV(format, args);
        va_end(args);
        if (m_problems) {
            m_problems->push_back(message);
        } else {
            // Never the format itself: the message can quote text from the file, '%' included.
            KZLOG_ERROR("%s", message.c_str());
        }
    }

    KZPropertySet& m_set;
    const std::string& m_source;
    const std::string& m_text;
    std::vector<std::string>* m_problems;
    std::vector<Level> m_levels;
    std::string m_lastKey;
    // Key of a name line still waiting for lines below it; empty when there is none.
    std::string m_openName;
    int m_openLine = 0;
    int m_lineNumber = 0;
    // Next number for "#" in the current level; the outer levels' counters wait in m_levels.
    int m_counter = 0;
    bool m_result = true;
    bool m_whole = false;
};

// Needs a std::string: a string literal would pick the bool constructor, as pointer to bool is a
// built-in conversion and wins over one to a class.
KZDator::KZDator(const std::string& value) : m_value(value) {}
KZDator::KZDator(int value) : m_value(std::to_string(value)) {}
KZDator::KZDator(bool value) : m_value(value ? "1" : "0") {}

// The set keeps ownership, so the pointer is good only while the key stays in the set.
const KZDator* KZPropertySet::find(const std::string& key) const {
    const auto it = m_values.find(key);
    return it == m_values.end() ? nullptr : it->second.get();
}

// The plain getters log a missing key through this; has and the getters ending in Or call find and
// stay quiet.
const KZDator* KZPropertySet::findOrReport(const std::string& key) const {
    const KZDator* dator = find(key);
    if (!dator) {
        KZLOG_ERROR("Trying to get undefined property %s", key.c_str());
    }
    return dator;
}

bool KZPropertySet::has(const std::string& key) const {
    return find(key) != nullptr;
}

// lower_bound gives the key or the place for it, so inserting needs no second search. An existing
// node keeps its comment and its place in the order; only a new key joins m_keyOrder, so none is
// listed twice.
KZDator* KZPropertySet::setValue(const std::string& key, const std::string& value) {
    auto it = m_values.lower_bound(key);
    if (it != m_values.end() && it->first == key) {
        it->second->setValue(value);
        return it->second.get();
    }
    it = m_values.emplace_hint(it, key, new KZDator(value));
    m_keyOrder.push_back(key);
    return it->second.get();
}

void KZPropertySet::setString(const std::string& key, const std::string& value) {
    setValue(key, value);
}

void KZPropertySet::setInt(const std::string& key, int value) {
    setString(key, std::to_string(value));
}

void KZPropertySet::setBool(const std::string& key, bool value) {
    setString(key, value ? "1" : "0");
}

void KZPropertySet::setComment(const std::string& key, const std::string& comment) {
    const auto it = m_values.find(key);
    if (it == m_values.end()) {
        KZLOG_ERROR("Trying to set comment for undefined property %s", key.c_str());
        return;
    }
    it->second->setComment(comment);
}

std::string KZPropertySet::getString(const std::string& key) const {
    return getString(key, "N/A");
}

std::string KZPropertySet::getString(const std::string& key, const std::string& fallback) const {
    const KZDator* dator = findOrReport(key);
    return dator ? dator->getValue() : fallback;
}

// -1 stands for a missing key, unreadable text and a stored -1 alike; only the missing key is
// logged.
int KZPropertySet::getInt(const std::string& key) const {
    int value = -1;
    const KZDator* dator = findOrReport(key);
    if (!dator || !readPropertyInt(dator->getValue(), value)) {
        return -1;
    }
    return value;
}

float KZPropertySet::getFloat(const std::string& key, float fallback) const {
    float value = fallback;
    const KZDator* dator = findOrReport(key);
    if (!dator || !readLeadingFloat(dator->getValue(), value)) {
        return fallback;
    }
    return value;
}

bool KZPropertySet::getBool(const std::string& key) const {
    const KZDator* dator = findOrReport(key);
    return dator && readBool(dator->getValue());
}

std::string KZPropertySet::getStringOr(const std::string& key,
                                       const std::string& defaultValue) const {
    const KZDator* dator = find(key);
    return dator ? dator->getValue() : defaultValue;
}

float KZPropertySet::getFloatOr(const std::string& key, float defaultValue) const {
    float value = defaultValue;
    const KZDator* dator = find(key);
    if (!dator || !readLeadingFloat(dator->getValue(), value)) {
        return defaultValue;
    }
    return value;
}

// Stricter than getBool: a stored "2" gives the default here but false there.
bool KZPropertySet::getBoolOr(const std::string& key, bool defaultValue) const {
    const KZDator* dator = find(key);
    if (!dator) {
        return defaultValue;
    }
    int value = 0;
    if (!readPropertyInt(dator->getValue(), value) || (value != 0 && value != 1)) {
        return defaultValue;
    }
    return value == 1;
}

// Both go together: a key left in the order without its node would give write a null pointer.
void KZPropertySet::clear() {
    m_values.clear();
    m_keyOrder.clear();
}

// A macro because va_start must run in the variadic function itself. It declares args and the key
// in the caller's scope, so a function can use it once.
#define KZ_FORMAT_KEY(format, key)                                                                 \
    va_list args;                                                                                  \
    va_start(args, format);                                                                        \
    const std::string key = PLMisc::instance()->formatV(format, args);                             \
    va_end(args)

void KZPropertySet::setIntf(int value, const char* format, ...) {
    KZ_FORMAT_KEY(format, key);
    setInt(key, value);
}

void KZPropertySet::setBoolf(bool value, const char* format, ...) {
    KZ_FORMAT_KEY(format, key);
    setBool(key, value);
}

int KZPropertySet::getIntf(const char* format, ...) const {
    KZ_FORMAT_KEY(format, key);
    return getInt(key);
}

float KZPropertySet::getFloatf(const char* format, ...) const {
    KZ_FORMAT_KEY(format, key);
    return getFloat(key, -1.0f);
}

std::string KZPropertySet::getStringf(const char* format, ...) const {
    KZ_FORMAT_KEY(format, key);
    return getString(key);
}

bool KZPropertySet::getBoolf(const char* format, ...) const {
    KZ_FORMAT_KEY(format, key);
    return getBool(key);
}

float KZPropertySet::getFloatOrf(float defaultValue, const char* format, ...) const {
    KZ_FORMAT_KEY(format, key);
    return getFloatOr(key, defaultValue);
}

bool KZPropertySet::hasf(const char* format, ...) const {
    KZ_FORMAT_KEY(format, key);
    return has(key);
}

void KZPropertySet::extractSubSetf(const KZPropertySet& source, const char* format, ...) {
    KZ_FORMAT_KEY(format, prefix);
    extractSubSet(source, prefix);
}

void KZPropertySet::insertSubSetf(const KZPropertySet& source, const char* format, ...) {
    KZ_FORMAT_KEY(format, prefix);
    insertSubSet(source, prefix);
}

#undef KZ_FORMAT_KEY

void KZPropertySet::extractSubSet(const KZPropertySet& source, const std::string& prefix) {
    // Reading from itself would walk keys that clear() just removed.
    if (&source == this) {
        // The copy is another object, so the inner call takes the normal path and does not recurse
        // again.
        KZPropertySet copy;
        copy.insertSubSet(source, std::string());
        extractSubSet(copy, prefix);
        return;
    }
    clear();
    // The dot is part of the match: "items" takes "items.0" as "0" but leaves "items2.0" and
    // "items" itself. Comments are not copied.
    const std::string head = prefix + ".";
    for (const std::string& key : source.m_keyOrder) {
        if (key.compare(0, head.size(), head) == 0) {
            setString(key.substr(head.size()), source.find(key)->getValue());
        }
    }
}

void KZPropertySet::insertSubSet(const KZPropertySet& source, const std::string& prefix) {
    // Setting keys of this set would grow the order being walked.
    const std::vector<std::string> keys = source.m_keyOrder;
    for (const std::string& key : keys) {
        const std::string value = source.find(key)->getValue();
        setString(prefix.empty() ? key : prefix + "." + key, value);
    }
}

bool KZPropertySet::parse(const std::string& sourceName, const std::string& text,
                          std::vector<std::string>* problems) {
    // The set is not cleared first, and after an error it keeps what was read up to then.
    return KZPropertySetReader(*this, sourceName, text, problems).run();
}

bool KZPropertySet::parseWhole(const std::string& sourceName, const std::string& text) {
    KZPropertySetReader reader(*this, sourceName, text, nullptr);
    reader.readAllLines();
    return reader.run();
}

namespace {

// Control bytes shown as escapes, so a line about a broken key stays one line.
std::string shownInLine(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\r') {
            shown += "\\r";
        } else if (c == '\0') {
            shown += "\\0";
        } else {
            shown += c;
        }
    }
    return shown;
}

// Why the reader would not give this key back as written; null when it would.
const char* unwritableKey(const std::string& key) {
    // These first bytes change how a line is read: a tab counts as depth, the others stop the
    // reader. An empty key passes, since "=x;" reads back under it.
    if (!key.empty() && (key[0] == ' ' || key[0] == '\t' || key[0] == ';' || key[0] == '\0')) {
        return "begins with a blank, a tab, ';' or a NUL";
    }
    if (key == "#") {
        return "is \"#\", which numbers items";
    }
    // A ';' after the first byte reads back: the name runs to the '='.
    if (key.find_first_of("=\n\r") != std::string::npos) {
        return "holds '=' or a line break";
    }
    return nullptr;
}

// A value that holds ';' or a line feed is written over lines ended by a line of a single ';'.
bool needsLines(const std::string& value) {
    return value.find_first_of(";\n") != std::string::npos;
}

// Why the reader would not give this value back as written; null when it would.
const char* unwritableValue(const std::string& value) {
    // The reader drops every carriage return.
    if (value.find('\r') != std::string::npos) {
        return "holds a carriage return";
    }
    // A line of a single ';' would end the value there.
    for (size_t at = value.find("\n;"); at != std::string::npos; at = value.find("\n;", at + 1)) {
        // "a\n;b" passes; "a\n;\nc" and "a\n;" do not, the last because write adds a '\n' after
        // it. A ';' on the first line needs no test, as the reader does not end a value there.
        if (at + 2 == value.size() || value[at + 2] == '\n') {
            return "holds a line of a single ';'";
        }
    }
    return nullptr;
}

} // namespace

std::string KZPropertySet::write() const {
    return write(std::string());
}

std::string KZPropertySet::write(const std::string& destination) const {
    const std::string where = destination.empty() ? std::string() : " in " + destination;
    std::string text;
    for (const std::string& key : m_keyOrder) {
        const KZDator* dator = find(key);
        const std::string& value = dator->getValue();
        // What would read back otherwise, or break the lines after it (a save that then
        // fails to load loses every key), is left out.
        const char* wrong = unwritableKey(key);
        if (!wrong) {
            wrong = unwritableValue(value);
        }
        if (wrong) {
            KZLOG_ERROR("Property \"%s\"%s is not written: %s", shownInLine(key).c_str(),
                        where.c_str(), wrong);
            continue;
        }
        std::string comment = dator->getComment();
        const bool lines = needsLines(value);
        // After a multi-line value there is no place for a comment, and a line break would turn
        // the comment's rest into a line of its own. The value is still written.
        if (!comment.empty() && (lines || comment.find_first_of("\n\r") != std::string::npos)) {
            KZLOG_ERROR("Comment of property \"%s\"%s is not written: %s", shownInLine(key).c_str(),
                        where.c_str(),
                        lines ? "a value over several lines has none" : "it holds a line break");
            comment.clear();
        }
        text += key;
        text += '=';
        if (lines) {
            text += '\n';
            text += value;
            text += "\n;\n";
            continue;
        }
        text += value;
        text += ';';
        if (!comment.empty()) {
            text += '\t';
            text += comment;
        }
        text += '\n';
    }
    return text;
}

bool KZPropertySet::load(const std::string& fileName) {
    std::string text;
    if (!KZFileSystem::instance()->readFile(fileName, text)) {
        KZLOG_ERROR("Loading property file failed for: %s", fileName.c_str());
        return false;
    }
    return parse(fileName, text);
}

bool KZPropertySet::save(const std::string& fileName) const {
    // Keys that write leaves out are only logged; the result is that of writeFile.
    return KZFileSystem::instance()->writeFile(fileName, write(fileName));
}
