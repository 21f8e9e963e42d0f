// Save files: a property-set text enciphered with the application key, Base64-encoded and
// guarded by a CRC-32, stored as the two keys "kzencrypted" and "kzchecksum".
#pragma once

#include "core/KZSingleton.h"
#include "files/IKOCrypt.h"

#include <cstdint>
#include <memory>
#include <string>

class KZPropertySet;

class KZEncryptedData : public KZSingleton<KZEncryptedData> {
    friend class KZSingleton<KZEncryptedData>;

public:
    // The cipher of one file operation and the key it was made with.
    struct Cipher {
        IKOCrypt crypt;
        std::string key;
    };

    virtual ~KZEncryptedData() = default;

    bool writeFile(const std::string& plainText, const std::string& fileName);
    // False (and the out text untouched on a checksum error, empty otherwise) when the file
    // is missing, not encrypted or damaged.
    bool readFile(const std::string& fileName, std::string& plainText);
    bool savePropertySet(const KZPropertySet& set, const std::string& fileName);
    bool loadPropertySet(const std::string& fileName, KZPropertySet& set);

    // The file text for a plain text, and its reverse; the file name only appears in messages.
    std::string encodeText(const std::string& plainText, const std::string& key);
    bool decodeText(const std::string& fileText, const std::string& fileName,
                    const std::string& key, std::string& plainText);

    std::unique_ptr<Cipher> makeCipher(const std::string& key);
    std::string transform(Cipher& cipher, const std::string& text);

private:
    KZEncryptedData() = default;
};

// The CRC-32 of zlib and PNG; start the running value at 0.
void crc32BuildTable();
void crc32Update(uint32_t& crc, const std::string& bytes);
