#include "files/PLStringTable.h"

#include "core/KZLog.h"
#include "core/PLMisc.h"
#include "files/KZFileSystem.h"
#include "files/PLDBTable.h"

#include <cstdarg>
#include <map>

namespace {

constexpr const char* kStringsPath = "/assets/strings.xml";
// Far beyond the longest text shown anywhere; a longer one is damage and would only make the
// text layout crawl.
constexpr std::size_t kMaxTextBytes = 4096;

// The length of the well-formed UTF-8 sequence at `at`, or 0 when the bytes there are none.
std::size_t utf8SequenceAt(const std::string& text, std::size_t at) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;  // no overlong forms
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF; // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

// The text with every byte that starts no well-formed sequence shown as U+FFFD, cut to
// kMaxTextBytes on a character's edge; `repaired` and `cut` tell what changed.
std::string stringTableText(const std::string& text, bool& repaired, bool& cut) {
    std::string clean;
    repaired = cut = false;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = utf8SequenceAt(text, at);
        const std::size_t shown = length == 0 ? 3 : length;
        if (clean.size() + shown > kMaxTextBytes) {
            cut = true;
            break;
        }
        if (length == 0) {
            clean += "\xEF\xBF\xBD";
            repaired = true;
            at += 1;
        } else {
            clean.append(text, at, length);
            at += length;
        }
    }
    return clean;
}

} // namespace

PLStringTable::PLStringTable() : m_table(new PLDBTable) {
    if (!KZFileSystem::instance()->exists(kStringsPath)) {
        // Every id is missing then: the file is told, not each id.
        KZLOG_ERROR("%s is missing; every text shows {Undefined}", kStringsPath);
        m_damaged = true;
        return;
    }
    // A file that cannot be read is told once, by the table: its missing ids are not told
    // again one by one.
    m_damaged = !m_table->load(kStringsPath);
    if (!m_damaged) {
        checkTexts();
    }
}

PLStringTable::~PLStringTable() = default;

void PLStringTable::checkTexts() {
    std::map<std::string, int> rows;
    for (int i = 0; i < m_table->getRecordCount(); ++i) {
        const std::string id = m_table->getRecordKey(i);
        if (++rows[id] == 2) {
            KZLOG_ERROR("%s: the id %s is given more than once; its last row is used", kStringsPath,
                        id.c_str());
        }
        KZPropertySet* record = m_table->getRecordAt(i);
        if (rows[id] > 1 || !record->has("text")) {
            continue;
        }
        const std::string text = record->getString("text");
        bool repaired = false, cut = false;
        const std::string clean = stringTableText(text, repaired, cut);
        if (repaired) {
            KZLOG_ERROR("%s: the text of %s is not valid UTF-8; its bad bytes show as U+FFFD",
                        kStringsPath, id.c_str());
        }
        if (cut) {
            KZLOG_ERROR("%s: the text of %s is %zu bytes long, more than %zu; it is cut",
                        kStringsPath, id.c_str(), text.size(), kMaxTextBytes);
        }
        if (repaired || cut) {
            record->setString("text", clean);
        }
    }
}

std::string PLStringTable::getString(const std::string& id) const {
    if (const KZPropertySet* record = m_table->getRecord(id)) {
        return record->getString("text");
    }
    if (!m_damaged) {
        KZLOG_ERROR("getting non-existing string table id: %s", id.c_str());
    }
    return "{Undefined}";
}

std::string PLStringTable::getStringf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string id = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return getString(id);
}

bool PLStringTable::hasf(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    const std::string id = PLMisc::instance()->formatV(format, args);
    va_end(args);
    return m_table->getRecord(id) != nullptr;
}
