/*
 * Ties one SDBUFFER to the object's lifetime: the constructor loads it, streamed or static by the
 * flags, and the destructor frees it.
 */
#include "platform/PLSound.h"

PLSound::PLSound(const PLSoundFlags& flags, const std::string& path) : m_flags(flags) {
    if (flags.streaming) {
        SDLoadStream(&m_buffer, path, flags.panControl, flags.frequencyControl);
    } else {
        SDLoadStatic(path, &m_buffer, flags.panControl, flags.frequencyControl);
    }
    if (!SDGetFrequency(&m_buffer, m_frequency)) {
        m_frequency = 0;
    }
}

PLSound::~PLSound() {
    SDFree(&m_buffer);
}
