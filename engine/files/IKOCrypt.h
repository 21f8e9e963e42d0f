// The save cipher: a stream cipher of three shift registers, one clocking the other two,
// keyed by a text. Enciphering and deciphering are the same operation.
#pragma once

#include <cstdint>
#include <string>

class IKOCrypt {
public:
    IKOCrypt();

    // Re-keys, then passes every byte through transformByte.
    virtual void transformText(std::string& text, const std::string& key);
    virtual void setKey(const std::string& key);
    virtual std::string getKey() const { return m_key; }
    // Never turns a byte into 0: a byte equal to the key-stream byte stays as it is.
    virtual void transformByte(unsigned char& byte);
    virtual ~IKOCrypt() = default;

private:
    std::string m_key;
    uint32_t m_registerA;
    uint32_t m_registerB;
    uint32_t m_registerC;
    uint32_t m_feedbackA;
    uint32_t m_feedbackB;
    uint32_t m_feedbackC;
    uint32_t m_keepA;
    uint32_t m_keepB;
    uint32_t m_keepC;
    uint32_t m_fillA;
    uint32_t m_fillB;
    uint32_t m_fillC;
};
