#include "files/IKOCrypt.h"

namespace {

// Start values double as the fallback for a register the key leaves at 0. Changing any of
// these constants makes every existing save file unreadable.
constexpr uint32_t kStartA = 0x13579BDFu;
constexpr uint32_t kStartB = 0x2468ACE0u;
constexpr uint32_t kStartC = 0xFDB97531u;
constexpr uint32_t kFeedbackA = 0x80000062u;
constexpr uint32_t kFeedbackB = 0x40000020u;
constexpr uint32_t kFeedbackC = 0x10000002u;

constexpr size_t kSeedLength = 12;

// Masks for a register of the given width: keep clears the top (33 - width) bits, fill sets them.
constexpr uint32_t keepMask(unsigned width) {
    return 0xFFFFFFFFu >> (33 - width);
}
constexpr uint32_t fillMask(unsigned width) {
    return ~keepMask(width);
}

uint32_t seedRegister(const std::string& seed, size_t first, uint32_t fallback) {
    uint32_t value = 0;
    for (size_t i = first; i < first + 4; ++i) {
        // The byte is widened as a signed char: high bytes set the bits above them.
        const auto byte = static_cast<int32_t>(static_cast<signed char>(seed[i]));
        value = (value << 8) | static_cast<uint32_t>(byte);
    }
    return value == 0 ? fallback : value;
}

// One step of a register; returns its output bit.
uint32_t stepRegister(uint32_t& reg, uint32_t feedback, uint32_t keep, uint32_t fill) {
    if (reg & 1u) {
        reg = ((reg ^ feedback) >> 1) | fill;
        return 1;
    }
    reg = (reg >> 1) & keep;
    return 0;
}

} // namespace

IKOCrypt::IKOCrypt()
    : m_registerA(kStartA), m_registerB(kStartB), m_registerC(kStartC), m_feedbackA(kFeedbackA),
      m_feedbackB(kFeedbackB), m_feedbackC(kFeedbackC), m_keepA(keepMask(32)),
      m_keepB(keepMask(31)), m_keepC(keepMask(29)), m_fillA(fillMask(32)), m_fillB(fillMask(31)),
      m_fillC(fillMask(29)) {}

void IKOCrypt::setKey(const std::string& key) {
    m_key = key;
    if (key.empty()) {
        // Nothing to extend the seed with: start from the fixed values.
        m_registerA = kStartA;
        m_registerB = kStartB;
        m_registerC = kStartC;
        return;
    }
    std::string seed = key;
    for (size_t i = 0; seed.size() < kSeedLength; ++i) {
        seed += seed[i];
    }
    m_registerA = seedRegister(seed, 0, kStartA);
    m_registerB = seedRegister(seed, 4, kStartB);
    m_registerC = seedRegister(seed, 8, kStartC);
}

void IKOCrypt::transformByte(unsigned char& byte) {
    uint32_t outB = m_registerB & 1u;
    uint32_t outC = m_registerC & 1u;
    uint32_t k = 0;
    for (int i = 0; i < 8; ++i) {
        if (stepRegister(m_registerA, m_feedbackA, m_keepA, m_fillA)) {
            outB = stepRegister(m_registerB, m_feedbackB, m_keepB, m_fillB);
        } else {
            outC = stepRegister(m_registerC, m_feedbackC, m_keepC, m_fillC);
        }
        k = (k << 1) | (outB ^ outC);
    }
    const auto out = static_cast<unsigned char>(byte ^ k);
    if (out != 0) {
        byte = out;
    }
}

void IKOCrypt::transformText(std::string& text, const std::string& key) {
    setKey(key);
    for (char& c : text) {
        auto byte = static_cast<unsigned char>(c);
        transformByte(byte);
        c = static_cast<char>(byte);
    }
}
