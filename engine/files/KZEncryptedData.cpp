/*
 * Turns a plain text into the text of a save file and back. Writing enciphers the text, encodes it
 * as Base64, takes a CRC-32 of that encoding and stores both in a small property set; reading goes
 * the other way and checks the CRC before it deciphers anything. The property-set calls at the end
 * are thin layers over the text calls, which take their key from the application object. A cipher
 * is made for each text, so no cipher state passes from one file to the next.
 */
#include "files/KZEncryptedData.h"

#include "BuildConfig.h"
#include "core/KZApplicationInfo.h"
#include "core/KZBase64.h"
#include "core/KZLog.h"
#include "files/KZFileSystem.h"
#include "files/KZPropertySet.h"

#include <zlib.h>

namespace {

uint32_t checksumOf(const std::string& text) {
    crc32BuildTable();
    uint32_t crc = 0;
    crc32Update(crc, text);
    return crc;
}

// The stored checksum: a signed decimal of the CRC's 32 bits, read as getInt reads values.
bool readChecksum(const std::string& text, uint32_t& out) {
    // The value goes through a signed int because encodeText writes it as one: a CRC of 0xFFFFFFFF
    // is stored as -1 and cast back to 0xFFFFFFFF here.
    int value = 0;
    if (!readPropertyInt(text, value)) {
        return false;
    }
    out = static_cast<uint32_t>(value);
    return true;
}

// Read anew for every file. Without an application object (tools, tests) the engine's
// default key applies, as the base application would return it.
std::string applicationKey() {
    KZApplicationInfo* app = KZApplicationInfo::get();
    return app ? app->getAppKey() : std::string(MERCANTO_ENGINE_APP_KEY);
}

} // namespace

void crc32BuildTable() {
    // zlib builds (or carries) its table itself; asking for it makes it ready.
    static const auto* const table = get_crc_table();
    (void)table;
}

// Carries the running value on from crc, so a long text may be fed in pieces, in order, with the
// same result as in one call.
void crc32Update(uint32_t& crc, const std::string& bytes) {
    crc = static_cast<uint32_t>(
        crc32_z(crc, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

std::unique_ptr<KZEncryptedData::Cipher> KZEncryptedData::makeCipher(const std::string& key) {
    auto cipher = std::make_unique<Cipher>();
    cipher->key = key;
    return cipher;
}

// Both encodeText and decodeText come through here, so the cipher has to undo itself when it is
// run again with the same key.
std::string KZEncryptedData::transform(Cipher& cipher, const std::string& text) {
    std::string copy = text;
    cipher.crypt.transformText(copy, cipher.key);
    return copy;
}

std::string KZEncryptedData::encodeText(const std::string& plainText, const std::string& key) {
    const std::unique_ptr<Cipher> cipher = makeCipher(key);
    const std::string encoded = base64Encode(transform(*cipher, plainText));
    KZPropertySet file;
    file.setString("kzencrypted", encoded);
    // The CRC covers the Base64 text, not the plain text, so decodeText can check it without the
    // key.
    file.setInt("kzchecksum", static_cast<int32_t>(checksumOf(encoded)));
    return file.write();
}

bool KZEncryptedData::decodeText(const std::string& fileText, const std::string& fileName,
                                 const std::string& key, std::string& plainText) {
    KZPropertySet file;
    file.parse("unknown source", fileText);
    if (!file.has("kzencrypted") || !file.has("kzchecksum")) {
        // The two failures differ for the caller: a file without both keys empties plainText,
        // while a checksum error further down leaves it as it was.
        plainText.clear();
        KZLOG_ERROR("file %s was not encrypted when it should have been", fileName.c_str());
        return false;
    }
    const std::string encoded = file.getStringOr("kzencrypted", "none");
    uint32_t stored = 0;
    // A checksum that cannot be read as a number counts as a mismatch. The comparison comes before
    // base64Decode, so damaged text is not decoded.
    if (!readChecksum(file.getStringOr("kzchecksum", ""), stored) ||
        stored != checksumOf(encoded)) {
        KZLOG_ERROR("checksum error reading file %s", fileName.c_str());
        return false;
    }
    const std::unique_ptr<Cipher> cipher = makeCipher(key);
    plainText = transform(*cipher, base64Decode(encoded));
    return true;
}

bool KZEncryptedData::writeFile(const std::string& plainText, const std::string& fileName) {
    return KZFileSystem::instance()->writeFile(fileName, encodeText(plainText, applicationKey()));
}

bool KZEncryptedData::readFile(const std::string& fileName, std::string& plainText) {
    const std::string fileText = KZFileSystem::instance()->readFileText(fileName);
    return decodeText(fileText, fileName, applicationKey(), plainText);
}

bool KZEncryptedData::savePropertySet(const KZPropertySet& set, const std::string& fileName) {
    return writeFile(set.write(fileName), fileName);
}

bool KZEncryptedData::loadPropertySet(const std::string& fileName, KZPropertySet& set) {
    std::string plainText;
    // When reading fails, set is left untouched, so defaults the caller has put there survive.
    if (!readFile(fileName, plainText)) {
        return false;
    }
    return set.parse("unknown source", plainText);
}
