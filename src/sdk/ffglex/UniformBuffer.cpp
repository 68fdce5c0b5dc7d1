/*
 * Pairs a GL buffer with a CPU copy of the record last uploaded to it, so Bind can skip the upload
 * when the values have not changed.
 */
#include "sdk/ffglex/UniformBuffer.h"

#include "sdk/ffglex/ForgetGLNames.h"

#include <cstring>

namespace ffglex {

UniformBuffer& UniformBuffer::operator=(UniformBuffer&& other) noexcept {
    // Without this check a self-move would delete its own buffer in Release.
    if (this == &other)
        return *this;
    Release();
    buffer = std::exchange(other.buffer, 0u);
    uploaded = std::move(other.uploaded);
    other.uploaded.clear();
    return *this;
}

bool UniformBuffer::Create(size_t size) {
    Release();
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(size), nullptr, GL_DYNAMIC_DRAW);
    return buffer != 0;
}

void UniformBuffer::Release() {
    if (buffer && !ForgetGLNames::Active())
        glDeleteBuffers(1, &buffer);
    buffer = 0;
    // A stale copy could make Bind skip the first upload into a new buffer.
    uploaded.clear();
}

void UniformBuffer::Bind(GLuint binding, const void* record, size_t size) {
    glBindBuffer(GL_UNIFORM_BUFFER, buffer);
    // Sizes are compared first, which keeps memcmp within the copy.
    if (uploaded.size() != size || std::memcmp(uploaded.data(), record, size) != 0) {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, static_cast<GLsizeiptr>(size), record);
        const auto* bytes = static_cast<const unsigned char*>(record);
        uploaded.assign(bytes, bytes + size);
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, binding, buffer);
}

} // namespace ffglex
