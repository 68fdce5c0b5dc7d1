#pragma once
// The buffer behind a `std140` uniform block: the values of one record that a pass sends
// together, uploaded whole when they change and bound on the block's binding point for the
// pass's draws. It owns its GL name: it cannot be copied, and a move leaves the source empty.
#include "sdk/ffglex/GL.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace ffglex {

class UniformBuffer {
public:
    UniformBuffer() = default;
    UniformBuffer(const UniformBuffer&) = delete;
    UniformBuffer& operator=(const UniformBuffer&) = delete;
    UniformBuffer(UniformBuffer&& other) noexcept { *this = std::move(other); }
    // Releases what this buffer held.
    UniformBuffer& operator=(UniformBuffer&& other) noexcept;

    // A buffer of `size` bytes; false, and nothing made, on failure.
    bool Create(size_t size);
    void Release();
    bool Exists() const { return buffer != 0; }
    // Uploads the record where it differs from the last one uploaded, then binds the buffer on
    // the binding point. The frame's GL state backup gives the host its bindings back.
    void Bind(GLuint binding, const void* record, size_t size);

private:
    GLuint buffer = 0;
    std::vector<unsigned char> uploaded;
};

} // namespace ffglex
